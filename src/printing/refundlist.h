#pragma once

#include "printzones.h"

#include "core/racestate.h"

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

// The refund lines of every roster row 1..200 whose amount in scope is not 0.
// With a post, only that post's records count; otherwise all of the bettor's.
std::vector<std::string> refundLines(const RaceState& race, int post,
                                     const CurrencyFormat& currency);

// " " and "TOTAL BETS " with the total, closing the list of all bets.
std::vector<std::string> refundTotalLines(double total, const CurrencyFormat& currency);

} // namespace stridemark
