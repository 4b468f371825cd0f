#pragma once

#include "printzones.h"

#include <string>
#include <vector>

namespace stridemark {

// The refund list that the scratch, the bettor delete and the clearing of all
// bets print: the title line, a blank, the heading, a blank, then one line per
// bettor of the roster (in roster order) whose net amount is not 0.
std::vector<std::string> refundListHead(const std::string& title);

// One refund line: the name in a 20-character field (a longer name is printed
// whole), then the amount at the next print zone.
std::string refundLine(const std::string& name, double amount, const CurrencyFormat& currency);

// " " and "TOTAL BETS " with the total, closing the list of all bets.
std::vector<std::string> refundTotalLines(double total, const CurrencyFormat& currency);

} // namespace stridemark
