/*
 * Works out a race's totals, odds and standing bets from its list of bet records. fillLedger
 * replays the records in order into the ledger and the totals, then calls ComputeOdds, which reads
 * those totals and so has to come last. A bet taken back is a further record with a minus amount:
 * the totals simply add it, while turnBetsLeft and standingBets pair it with the bet it cancels.
 */
#include "night/bets.h"

#include "core/fileerror.h"
#include "core/recordform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace stridemark {

void addToTotals(RaceState& race, const BetRecord& bet)
{
    // Checked before the post, so a record with another code is passed over even when its post is
    // out of range.
    if (bet.code < Win || bet.code > Show) return;
    if (bet.post < 1 || bet.post > PostCount) throwFileError(errc::IndexOutOfRange);
    // Each amount goes into two rows, the post's own and the race's, which ComputeOdds takes as
    // the race total.
    for (int row : {bet.post, RaceTotalRow}) {
        HorseTotalsRow& t = race.horseTotals(row);
        (bet.code == Win ? t.win : bet.code == Place ? t.place : t.show) += bet.amount;
        t.total += bet.amount;
    }
}

void fillLedger(RaceState& race, const std::vector<BetRecord>& records)
{
    race.clearLedger();
    race.clearHorseTotals();
    // betCount is the next free row, not the number of bets: three records leave it at 4, and
    // ledgerRecords stops short of it.
    race.betCount = 1;
    for (const BetRecord& bet : records) {
        race.betLedger(race.betCount) = bet;
        ++race.betCount;
        addToTotals(race, bet);
    }
    ComputeOdds(race);
}

std::vector<BetRecord> turnBetsLeft(const std::vector<BetRecord>& records, int bettor)
{
    std::vector<BetRecord> bets;
    for (const BetRecord& bet : records) {
        if (bet.bettor != bettor) continue;
        if (bet.amount > 0) bets.push_back(bet);
        if (bet.amount >= 0) continue;
        const BetRecord match{bet.bettor, bet.post, bet.code, -bet.amount};
        const auto it = std::find(bets.rbegin(), bets.rend(), match);
        // A reverse iterator's base() points one element further on, so it is advanced first;
        // erasing it.base() would remove the wrong bet.
        if (it != bets.rend()) bets.erase(std::next(it).base());
    }
    return bets;
}

std::vector<BetRecord> standingBets(const std::vector<BetRecord>& records)
{
    std::vector<BetRecord> standing;
    std::vector<BetRecord> unmatched;
    for (const BetRecord& bet : records) {
        if (bet.amount == 0) continue;
        const BetRecord mirror{bet.bettor, bet.post, bet.code, -bet.amount};
        if (bet.amount > 0) {
            // With -5 and then +5 on the same bettor, post and code, the minus waits in unmatched
            // and the later bet cancels it, so neither stands.
            const auto it = std::find(unmatched.begin(), unmatched.end(), mirror);
            if (it != unmatched.end())
                unmatched.erase(it);
            else
                standing.push_back(bet);
            continue;
        }
        const auto it = std::find(standing.rbegin(), standing.rend(), mirror);
        if (it != standing.rend())
            standing.erase(std::next(it).base());
        else
            unmatched.push_back(bet);
    }
    standing.insert(standing.end(), unmatched.begin(), unmatched.end());
    return standing;
}

std::vector<BetRecord> ledgerRecords(const RaceState& race)
{
    std::vector<BetRecord> records;
    for (int r = 1; r < race.betCount && r <= MaxBets; ++r) records.push_back(race.betLedger(r));
    return records;
}

std::string oddsText(double money, double raceTotal)
{
    // The steps work on whole numbers held in doubles, so that no race total
    // can overflow them; below 32767.50 every text is what 16 bits would give.
    if (money < 0 || !std::isfinite(money) || !std::isfinite(raceTotal)) return {};
    auto quotient = [](double a, double b) { return roundHalfEven(a / b); };
    double a = roundHalfEven(money);
    double b = roundHalfEven(raceTotal);
    // Money and total are divided alike, which roughly keeps their ratio, until the money is a
    // single digit. For 40 in a race of 200 the halving gives 20 and 100, 10 and 50, 5 and 25;
    // then 25 / 5 makes the text " 5/ 1".
    while (a >= 256) {
        a = quotient(a, 4);
        b = quotient(b, 4);
    }
    if (b < 0) b = 0;
    double n = 0;
    bool stopped = false;
    for (int pass = 0; pass < 10 && !stopped; ++pass) {
        if (a == 1) {
            n = b;
            stopped = true;
        } else if (a >= 2 && a <= 9) {
            n = quotient(b, a);
            a = 1;
            stopped = true;
        } else {
            a = quotient(a, 2);
            b = quotient(b, 2);
        }
    }
    if (!stopped) n = b;
    if (n > 99) n = 99;
    if (n <= 0) n = 1;
    // Money that rounds to 0 never stops the loop above, and its horse gets an empty text.
    if (a == 0) return {};
    return " " + std::to_string(static_cast<int>(n)) + "/ " + std::to_string(static_cast<int>(a));
}

void ComputeOdds(RaceState& race)
{
    // The numbers go in first, because the next loop skips rows whose number is 0.
    for (int h = 1; h <= PostCount; ++h)
        if (const int pool = poolValue(race.horseTable(h).pool); pool > 0)
            race.poolTable(pool).number = race.horseTable(h).pool;
    for (int p = 1; p <= 10; ++p) {
        PoolRow& row = race.poolTable(p);
        row.money = 0;
        const int number = poolValue(row.number);
        if (number == 0) continue;
        for (int h = 1; h <= PostCount; ++h)
            if (poolValue(race.horseTable(h).pool) == number) row.money += race.horseTotals(h).total;
    }
    const double raceTotal = race.horseTotals(RaceTotalRow).total;
    for (int h = 1; h <= PostCount; ++h) {
        const int pool = poolValue(race.horseTable(h).pool);
        // Horses of one pool share its money and so show the same odds; a horse without a pool
        // stands on its own total.
        const double money = pool > 0 ? race.poolTable(pool).money : race.horseTotals(h).total;
        race.horseTotals(h).odds = oddsText(money, raceTotal);
    }
}

} // namespace stridemark
