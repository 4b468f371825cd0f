/*
 * Checks the text form of the data files in both directions: fields written as comma-separated
 * records ending in CR LF, and the same form read back value by value. One test sends a record
 * through the writer and then the reader, so the two must agree on quoting. The others pin each
 * side alone, down to number parsing, rounding and the error codes thrown on bad input. A change
 * to the form has to keep both sides in step, or files already written will read differently.
 */
#include "core/fileerror.h"
#include "core/recordform.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace stridemark;

TEST(RecordForm, WritesTheLinesOfTheDataFiles)
{
    EXPECT_EQ(formatRecord({Field::textField("Stridemark"), Field::textField("/home/x/Stridemark3/")}),
              "\"Stridemark\",\"/home/x/Stridemark3/\"\r\n");
    // The space at the end of "4 " is part of the text and must be written inside the quotes, not
    // trimmed.
    EXPECT_EQ(formatRecord({Field::textField("3"), Field::textField("1"), Field::textField("4 "),
                            Field::textField("SEA BREEZE")}),
              "\"3\",\"1\",\"4 \",\"SEA BREEZE\"\r\n");
    EXPECT_EQ(formatRecord({Field::numberField(1), Field::textField("0"), Field::textField(""), Field::textField("")}),
              "1,\"0\",\"\",\"\"\r\n");
    EXPECT_EQ(formatRecord({Field::numberField(12), Field::textField("SMITH-JOHN")}), "12,\"SMITH-JOHN\"\r\n");
    EXPECT_EQ(
        formatRecord({Field::numberField(12), Field::numberField(3), Field::numberField(1), Field::singleField(2.5)}),
        "12,3,1,2.5\r\n");
    EXPECT_EQ(
        formatRecord({Field::numberField(12), Field::numberField(3), Field::numberField(1), Field::singleField(-2.5)}),
        "12,3,1,-2.5\r\n");
}

TEST(RecordForm, NumbersAreBareWithoutLeadingZero)
{
    // The flag marks a single-precision value, written with at most seven significant digits:
    // 3.9333334f comes out as 3.933333. Negative zero must lose its sign.
    const struct {
        double value;
        bool single;
        const char* text;
    } cases[] = {{0.25, true, ".25"}, {-0.5, true, "-.5"}, {0, true, "0"},
                 {-0.0, true, "0"},   {10, false, "10"},   {1250.75, true, "1250.75"},
                 {0.1f, true, ".1"},  {-12, false, "-12"}, {3.9333334f, true, "3.933333"}};
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value, c.single), c.text) << c.value;
}

TEST(RecordForm, DoubleQuoteInATextBecomesAnApostropheAndTheRecordStillReads)
{
    // A double quote ends a text when read, so one left inside the name would split the field. The
    // comma may stay, because it stands between the quotes.
    const std::string line = formatRecord({Field::numberField(7), Field::textField("O\"BRIEN, \"PAT\"")});
    EXPECT_EQ(line, "7,\"O'BRIEN, 'PAT'\"\r\n");
    RecordReader reader(line);
    EXPECT_EQ(reader.readWhole(), 7);
    EXPECT_EQ(reader.readText(), "O'BRIEN, 'PAT'");
    EXPECT_TRUE(reader.atEnd());
}

TEST(RecordReader, FollowsTheReadingRules)
{
    // Spaces around a field are skipped but kept inside quotes, and a line end separates fields
    // just as a comma does, so the reads run straight on from the first record into the second.
    RecordReader reader("  \"a, b\" , 12 ,\"7\",.25,-.5\r\n1,\"0\",\"\",\"\"\r\n");
    EXPECT_EQ(reader.readText(), "a, b");
    EXPECT_EQ(reader.readNumber(), 12);
    EXPECT_EQ(reader.readWhole(), 7); // a quoted post reads as a number where one is needed
    EXPECT_EQ(reader.readNumber(), 0.25);
    EXPECT_EQ(reader.readNumber(), -0.5);
    EXPECT_EQ(reader.readText(), "1");
    EXPECT_EQ(reader.readText(), "0");
    EXPECT_EQ(reader.readText(), "");
    // One empty text is still unread here: an empty quoted field counts as a value, not as the
    // end.
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readText(), "");
    EXPECT_TRUE(reader.atEnd());
    try {
        reader.readText();
        FAIL() << "read past the end";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code, errc::InputPastEnd);
    }
}

TEST(RecordReader, TextWhereANumberBelongsIsTypeMismatch)
{
    // The last text starts with a valid 1.2, so the reader must judge the whole field and not stop
    // at the first part that parses.
    for (const char* text : {"abc,1", "\"x\",1", "1.2.3,1"}) {
        RecordReader reader(text);
        try {
            reader.readNumber();
            FAIL() << text;
        } catch (const FileError& e) {
            EXPECT_EQ(e.code, errc::TypeMismatch) << text;
        }
    }
}

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    // 12.5 and 13.5 lie on either side of 13 and go to 12 and 14; 3.4 and 3.6 are no ties and go
    // to the nearest.
    const std::pair<double, double> cases[] = {{12.5, 12}, {13.5, 14}, {2.5, 2}, {0.5, 0},
                                               {1.5, 2},   {-2.5, -2}, {3.4, 3}, {3.6, 4}};
    for (const auto& [in, out] : cases) EXPECT_EQ(roundHalfEven(in), out) << in;
}

// A number read from a file: the forms the files hold read as strtod reads
// them, to the last bit; anything else (or a value no double holds) is no
// number.
TEST(RecordForm, NumbersReadAsStrtodReadsThem)
{
    // Too small and too large differ: 1e-400 is accepted with the value strtod gives, while 1e999
    // is refused. strtod alone would take 0x10 as hexadecimal and read the 1 of 1e, so both must
    // be refused separately. 9007199254740993 is 2^53 + 1, which no double holds, so it tests the
    // rounding.
    const struct {
        const char* text;
        bool number;
    } cases[] = {{"5", true},
                 {" 2.50 ", true},
                 {"+5", true},
                 {"-3", true},
                 {".5", true},
                 {"5.", true},
                 {"1e3", true},
                 {"1E-2", true},
                 {"0.1", true},
                 {"1234567.89", true},
                 {"1e-400", true},
                 {"abc", false},
                 {"", false},
                 {"1e", false},
                 {"1e999", false},
                 {"5 5", false},
                 {"--5", false},
                 {".", false},
                 {"0x10", false},
                 // the whole-number-over-a-power-of-ten path, at its edges
                 {"-.25", true},
                 {"-0", true},
                 {"999999999999999", true},
                 {".000000000000001", true},
                 {"12345678.1234567", true},
                 {"0.3", true},
                 {"9007199254740993", true},
                 {"1234567890.123456789", true},
                 {"00000000000000000001.5", true}};
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_EQ(parseNumber(c.text, value), c.number) << c.text;
        if (c.number) {
            // Compared exactly, with no tolerance: an error in the last bit fails.
            EXPECT_EQ(value, std::strtod(c.text, nullptr)) << c.text;
        }
    }
}
