#pragma once

// A race's bets as values: the totals, the odds, and the bets that stand.

#include "core/racestate.h"

#include <string>
#include <vector>

namespace stridemark {

// Adds a WIN, PLACE or SHOW record to its post's and the race's totals; any
// other position code adds to nothing. A post outside 1..21 is error 9.
void addToTotals(RaceState& race, const BetRecord& bet);

// The ledger rows, BetCount, HorseTotals and the odds from these records.
void fillLedger(RaceState& race, const std::vector<BetRecord>& records);

// The bets of a turn that stand, from the ledger's records since the turn
// began: the bettor's bets, each minus bet taking back the last bet it
// matches (one that matches none was a prior bet cleared during the turn,
// its money handed back then).
std::vector<BetRecord> turnBetsLeft(const std::vector<BetRecord>& records, int bettor);

// The bets that stand in a race, in the order they were placed: each minus
// record takes back the latest bet it matches (a bet taken back in its turn,
// a prior bet cleared, a refund). A minus record that matches no earlier bet
// cancels the next record that mirrors it: refunds written by earlier
// versions mirrored every record of their scope, minus records included. One
// still unmatched at the end stays in the list, so that its sum is the net.
std::vector<BetRecord> standingBets(const std::vector<BetRecord>& records);

// The race's ledger rows 1..BetCount-1 as a list.
std::vector<BetRecord> ledgerRecords(const RaceState& race);

// Turns the money in HorseTotals into the odds text of every post.
void ComputeOdds(RaceState& race);

// The odds text for the money of a horse (or its pool) in a race of raceTotal.
std::string oddsText(double money, double raceTotal);

} // namespace stridemark
