#pragma once

#include "core/racestate.h"

#include <set>
#include <string>
#include <vector>

namespace stridemark {

// The first roster row (1..200) whose name is exactly this name, or 0.
int findBettorRow(const RaceState& race, const std::string& name);

// The number for a bettor added at row BettorCount: BettorCount itself when no
// roster row holds it and no bet record carries it, else the lowest number
// free on both counts, else the lowest number no roster row holds. 0 when the
// roster has no free row.
int newBettorNumber(const RaceState& race, const std::set<int>& numbersInBets);

// The net money of a bettor over every ledger row, minus bets included; with a
// post, only that post's records count.
double netStake(const RaceState& race, int bettorNumber, int post = 0);

// Records that a refund of this scope appends: the minus bet of every bet
// that stands for the bettor (post 0) or on the post (bettor 0), in ledger
// order.
std::vector<BetRecord> minusBetsFor(const RaceState& race, int bettorNumber, int post);

} // namespace stridemark
