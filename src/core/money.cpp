#include "money.h"

#include "recordform.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

namespace stridemark {

namespace {
// Money beyond what 64-bit cents hold (only a damaged file gets there) is shown
// at that limit instead of wrapping round.
constexpr long double WholeLimit = 9.2e18L;

std::int64_t clampedWhole(long double value)
{
    if (std::isnan(value)) return 0;
    if (value >= WholeLimit) return static_cast<std::int64_t>(WholeLimit);
    if (value <= -WholeLimit) return -static_cast<std::int64_t>(WholeLimit);
    return static_cast<std::int64_t>(value);
}
} // namespace

std::int64_t roundToCents(double amount)
{
    // Half away from zero, as llround does.
    const long double cents = static_cast<long double>(amount) * 100.0L;
    return clampedWhole(std::abs(cents) < WholeLimit ? static_cast<long double>(std::llround(cents)) : cents);
}

std::string formatMoney(double amount, const MoneyPattern& pattern)
{
    const std::int64_t cents = roundToCents(amount);
    const bool negative = cents < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-cents) : static_cast<std::uint64_t>(cents);
    std::string digits = std::to_string(magnitude / 100);
    while (digits.size() < static_cast<std::size_t>(pattern.minIntegerDigits))
        digits.insert(0, "0");
    if (pattern.thousands)
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), ",");
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%02u", static_cast<unsigned>(magnitude % 100));
    return std::string(negative ? "-" : "") + (pattern.dollarSign ? "$" : "") + digits + fraction;
}

std::string plainAmount(double amount)
{
    if (amount == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", amount);
    return buf;
}

std::string padRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string padLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::int64_t roundToTenThousandths(double amount)
{
    // A product of two single-precision numbers holds 48 significant bits;
    // scaled by 10000 it still fits the 64-bit mantissa of long double, so the
    // tie test below sees the exact value.
    const long double scaled = static_cast<long double>(amount) * 10000.0L;
    const long double floorValue = std::floor(scaled);
    const long double diff = scaled - floorValue;
    long double result = floorValue;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(floorValue, 2.0L) != 0)) result += 1;
    return clampedWhole(result);
}

bool convertToWhole16(const std::string& text, int& value)
{
    double number = 0;
    if (!parseNumber(text, number)) return false;
    const double rounded = roundHalfEven(number);
    if (rounded < -32768 || rounded > 32767) return false;
    value = static_cast<int>(rounded);
    return true;
}

} // namespace stridemark
