/*
 * Checks how amounts become text and how numbers and typed answers are rounded, converted or
 * refused. The tests share no state: each passes fixed inputs to the money functions and compares
 * the results with literal values. The rounding cases matter most, because ties do not go the same
 * way everywhere: money text takes half a cent up, while ten-thousandths and typed answers go to
 * the even neighbour.
 */
#include "core/money.h"

#include <gtest/gtest.h>

using namespace stridemark;

TEST(MoneyFormats, FixedPatterns)
{
    // 1.125 is exactly 112.5 cents and must give $1.13, where a tie to even would give $1.12.
    // BetLineAmount and PayoffAmount fill the dollars to two digits, so 2 becomes 02.00. The limit
    // in the last row is 9.2e18 cents, just under the largest signed 64-bit number.
    const struct {
        double amount;
        MoneyPattern pattern;
        const char* text;
    } cases[] = {
        {12.5, DollarsGrouped, "$12.50"},     {1234.5, DollarsGrouped, "$1,234.50"},
        {0, DollarsGrouped, "$0.00"},         {-5, DollarsGrouped, "-$5.00"},
        {1234567, DollarsGrouped, "$1,234,567.00"},
        {15, DollarsPlain, "$15.00"},         {1250.5, DollarsPlain, "$1250.50"},
        {-5, DollarsPlain, "-$5.00"},         {2, BetLineAmount, "02.00"},
        {-2, BetLineAmount, "-02.00"},        {0.75, BetLineAmount, "00.75"},
        {125, BetLineAmount, "125.00"},       {6, PayoffAmount, "$06.00"},
        {42, PayoffAmount, "$42.00"},         {1234, PayoffAmount, "$1,234.00"},
        {1.6875, DollarsGrouped, "$1.69"},    {4.1666665f, DollarsGrouped, "$4.17"},
        {1.125, DollarsGrouped, "$1.13"},     {23.8334f, DollarsGrouped, "$23.83"},
        // Beyond 64-bit cents the amount stops at the limit instead of wrapping.
        {3e38, DollarsPlain, "$92000000000000000.00"}, {-3e38, DollarsPlain, "-$92000000000000000.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMoney(c.amount, c.pattern), c.text) << c.amount;
}

TEST(MoneyFormats, ComposedAmountIsShortestPlainDecimal)
{
    const std::pair<double, const char*> cases[] = {{0, "0"}, {0.25, "0.25"}, {1.5, "1.5"}, {10, "10"},
                                                    {12.75, "12.75"}, {1.75, "1.75"}};
    for (const auto& [amount, text] : cases) EXPECT_EQ(plainAmount(amount), text);
}

TEST(MoneyFormats, FieldsKeepLongTextsWhole)
{
    EXPECT_EQ(padRight("5", 2), "5 ");
    EXPECT_EQ(padRight("", 2), "  ");
    EXPECT_EQ(padRight("12A", 2), "12A");
    EXPECT_EQ(padLeft("5", 3), "  5");
    EXPECT_EQ(padLeft("1A", 3), " 1A");
    EXPECT_EQ(padLeft("123", 3), "123");
}

TEST(MoneyRounding, FourDecimalsTiesToEven)
{
    // 0.03125 and 0.09375 are exact in binary, so their products 312.5 and 937.5 are true ties.
    EXPECT_EQ(roundToTenThousandths(19.666666984558105), 196667);
    EXPECT_EQ(roundToTenThousandths(0.03125), 312); // 312.5: tie to even
    EXPECT_EQ(roundToTenThousandths(0.09375), 938); // 937.5: tie to even
    EXPECT_EQ(roundToTenThousandths(4.166666507720947), 41667);
}

TEST(PostAnswer, ConvertsToAWholeNumberOrRefuses)
{
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"3", true, 3},     {" 7 ", true, 7}, {"3.5", true, 4},  {"2.5", true, 2},
                 {"0", true, 0},     {"22", true, 22}, {"", false, 0},    {"abc", false, 0},
                 {"99999", false, 0}, {"-32768", true, -32768}, {"1e2", true, 100}};
    for (const auto& c : cases) {
        // Compared after a success alone, so a refusal may leave any value here. 99999 is refused
        // for lying outside -32768 to 32767.
        int value = -1;
        EXPECT_EQ(convertToWhole16(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
