#pragma once

#include <functional>
#include <string>
#include <vector>

namespace stridemark {

inline constexpr int PrintZoneWidth = 14;

// One printed line from items placed in 14-column print zones: each item after
// the first starts at the next zone beyond the end of the item before it, so an
// empty item leaves a zone empty.
std::string zoneLine(const std::vector<std::string>& items);

// The regional currency form of an amount ("$1,234.50" in the United States).
using CurrencyFormat = std::function<std::string(double)>;

} // namespace stridemark
