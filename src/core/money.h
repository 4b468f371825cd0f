#pragma once

#include <cstdint>
#include <string>

namespace stridemark {

// Fixed money patterns of the screens and printouts. Cents are rounded half
// away from zero, as the display formats have always rounded.
struct MoneyPattern {
    bool dollarSign = true;
    bool thousands = true;
    int minIntegerDigits = 1;
};

inline constexpr MoneyPattern DollarsGrouped{true, true, 1};     // "$#,##0.00"
inline constexpr MoneyPattern DollarsPlain{true, false, 1};      // "$###0.00", "$##0.00"
inline constexpr MoneyPattern BetLineAmount{false, false, 2};    // "#00.00"
inline constexpr MoneyPattern PayoffAmount{true, true, 2};       // "$#,#00.00"

std::string formatMoney(double amount, const MoneyPattern& pattern);

// Whole cents, half away from zero.
std::int64_t roundToCents(double amount);

// The amount as the composing box shows it: shortest plain decimal, point as
// separator, no trailing zeros ("0", "0.25", "1.5", "12.75").
std::string plainAmount(double amount);

// Left-aligned in a field of width, blank-padded; a longer text is kept whole.
std::string padRight(const std::string& text, std::size_t width);
// Right-aligned in a field of width ("@@@"); a longer text is kept whole.
std::string padLeft(const std::string& text, std::size_t width);

// x rounded to four decimals with ties to the even last digit, as a
// count of ten-thousandths (a fixed-point money value).
std::int64_t roundToTenThousandths(double amount);

// Whole number from an operator's answer: blanks ignored, halves to even;
// false when the text is not a number or lies outside -32768..32767.
bool convertToWhole16(const std::string& text, int& value);

} // namespace stridemark
