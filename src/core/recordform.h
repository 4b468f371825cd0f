#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stridemark {

// One field of a record: a text is written inside double quotes, a number bare.
struct Field {
    enum Kind { Text, Number, Single } kind = Text;
    std::string text;
    double number = 0;

    static Field textField(std::string s) { return {Text, std::move(s), 0}; }
    static Field numberField(double v) { return {Number, {}, v}; }
    // A single-precision amount: written with the digits a float holds.
    static Field singleField(double v) { return {Single, {}, v}; }
};

// The bare form of a number: "-" when negative, no leading zero before the
// point (.25, -.5), no point for a whole number, no exponent.
std::string formatNumber(double value, bool singlePrecision = false);

// One record as a line of the data files, ended by CR LF. A double quote inside
// a text cannot be stored in the record form, so it is written as an apostrophe.
std::string formatRecord(const std::vector<Field>& fields);

// Reads an optional sign, digits, an optional fraction and exponent, with
// blanks around; false for anything else (including an empty text).
bool parseNumber(std::string_view text, double& value);

// Nearest whole number, halves to the even neighbour (12.5 -> 12, 13.5 -> 14).
double roundHalfEven(double value);

// Reads the fields of a data file one by one, line boundaries counting only as
// separators. Reading beyond the last field is error 62.
class RecordReader {
public:
    explicit RecordReader(std::string data) : data_(std::move(data)) {}

    bool atEnd() const;
    std::string readText();
    double readNumber();      // a text where a number belongs is error 13
    int readWhole();          // a number rounded half to even

private:
    // A view into the record's text: a number is read where it stands.
    struct RawField {
        std::string_view text;
        bool quoted = false;
    };
    RawField readField();

    std::string data_;
    std::size_t pos_ = 0;
};

// The lines of a file's text, each without its CR LF, blank lines left out;
// the last one only when it ends with a line end (tornTail says whether
// something followed it).
std::vector<std::string> wholeLines(const std::string& text, bool& tornTail);

// Reads one record of a line with read, which returns false or throws when
// the line is not of its layout; true when the line was read to its end.
bool readsWhole(const std::string& line, const std::function<bool(RecordReader&)>& read);

} // namespace stridemark
