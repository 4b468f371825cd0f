/*
 * Finds and numbers bettors on a race's roster and works out their money from the bet ledger.
 * Refunds are kept as bets of negative amount, so sums come out net without special handling.
 */
#include "night/roster.h"

#include "night/bets.h"

namespace stridemark {

int findBettorRow(const RaceState& race, const std::string& name)
{
    for (int row = 1; row <= MaxBettors; ++row)
        if (race.bettorList(row).name == name && race.bettorList(row).number != 0 &&
            race.bettorList(row).number != DeletedBettor)
            return row;
    return 0;
}

int newBettorNumber(const RaceState& race, const std::set<int>& numbersInBets)
{
    if (race.bettorCount < 1 || race.bettorCount > MaxBettors) return 0;
    std::set<int> held;
    for (const BettorRow& row : race.bettorList)
        if (row.number != 0) held.insert(row.number);
    // With BettorCount 5, number 5 held, 1 and 2 held and 3 only in bets, the search gives 4.
    auto freeOfBoth = [&](int n) { return !held.count(n) && !numbersInBets.count(n); };
    if (freeOfBoth(race.bettorCount)) return race.bettorCount;
    for (int n = 1; n <= MaxBettors; ++n)
        if (freeOfBoth(n)) return n;
    // No number is free on both counts, so one that old bets carry is accepted, but never one a
    // row holds.
    if (!held.count(race.bettorCount)) return race.bettorCount;
    for (int n = 1; n <= MaxBettors; ++n)
        if (!held.count(n)) return n;
    return 0;
}

double netStake(const RaceState& race, int bettorNumber, int post)
{
    double sum = 0;
    for (const BetRecord& bet : race.betLedger)
        if (bet.bettor == bettorNumber && (post == 0 || bet.post == post)) sum += bet.amount;
    return sum;
}

std::vector<BetRecord> minusBetsFor(const RaceState& race, int bettorNumber, int post)
{
    // One minus bet for each bet that stands: a bet already taken back or
    // refunded is never refunded again.
    std::vector<BetRecord> minus;
    // A post other than 0 decides alone; the bettor number is then ignored.
    for (const BetRecord& bet : standingBets(ledgerRecords(race)))
        if (post ? bet.post == post : bet.bettor == bettorNumber)
            minus.push_back({bet.bettor, bet.post, bet.code, -bet.amount});
    return minus;
}

} // namespace stridemark
