/*
 * Turns a horse's pool text into a pool number, strictly with an error or leniently with 0 as the
 * fallback, and sets the ten pool colours.
 */
#include "racestate.h"

#include "recordform.h"

namespace stridemark {

void fillPoolColours(RaceState& race)
{
    race.poolColours[0] = {0, 255, 255};
    race.poolColours[1] = {0, 255, 0};
    race.poolColours[2] = {255, 255, 0};
    race.poolColours[3] = {255, 0, 255};
    for (int p = 4; p <= 9; ++p) race.poolColours[static_cast<std::size_t>(p)] = {255, 0, 0};
}

bool isPoolDigit(const std::string& poolText)
{
    return poolText.size() == 1 && poolText[0] >= '0' && poolText[0] <= '9';
}

int poolNumber(const std::string& poolText)
{
    double value = 0;
    if (!parseNumber(poolText, value)) throwFileError(errc::TypeMismatch);
    const double rounded = roundHalfEven(value);
    // The range is tested after rounding, so "9.4" gives 9, while "9.5" rounds to the even 10 and
    // is refused.
    if (rounded < 0 || rounded > 9) throwFileError(errc::IndexOutOfRange);
    return static_cast<int>(rounded);
}

int poolValue(const std::string& poolText)
{
    double value = 0;
    if (!parseNumber(poolText, value)) return 0;
    const double rounded = roundHalfEven(value);
    return rounded >= 0 && rounded <= 9 ? static_cast<int>(rounded) : 0;
}

} // namespace stridemark
