// The night report: every race of the night with what it owes, and the
// night's totals.

#include "race/night/nightrecord.h"

#include "race/bettingdesk.h"
#include "race/ledger.h"
#include "race/night/nightfiles.h"
#include "race/racecard.h"
#include "race/raceroster.h"
#include "race/readers.h"
#include "race/settlement.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "printing/printzones.h"
#include "printing/refundlist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace stridemark {

using namespace nightfiles;

// Builds the report as lines of text in one pass: a heading, a block for each recorded race, the
// race in progress, then the totals. Each block and its share of the totals come from the same
// book, so the TOTAL row is the sum of the rows above it. Nothing is written to the store here.
Document NightRecord::nightReport() const
{
    // Sums stay in whole cents and become currency only when printed, so adding up many races
    // brings in no rounding drift: 1250 cents goes to the formatter as 12.5.
    const auto money = [this](long long cents) { return folder_.currency(fromCents(cents)); };
    Document lines{"NIGHT REPORT  " + folder_.state.bannerText, " ",
                   zoneLine({"RACE", "BET", "REFUNDED", "PAID", "OWED", "RAISED"}), " "};
    RaceBook total;
    auto add = [&](const RaceBook& b, const std::string& title) {
        lines.push_back(title);
        lines.push_back(
            zoneLine({" ", money(b.bet), money(b.refunded), money(b.paid), money(b.owed), money(b.raised)}));
        // A winner's amount is in currency units, unlike the book's figures, so it goes through
        // cents first.
        for (const OwedWinner& w : b.owedWinners)
            lines.push_back("   still owed: " + w.name + "  " + money(toCents(w.amount)));
        if (!b.problem.empty()) lines.push_back("   " + b.problem);
        // A problem or discrepancy is printed under its race, but the race's figures still count
        // in the totals.
        if (const std::string wrong = b.discrepancy(); !wrong.empty()) lines.push_back("   " + wrong);
        total.bet += b.bet;
        total.refunded += b.refunded;
        // Held money has no column in the row; it shows only in the separate lines further down.
        total.held += b.held;
        total.paid += b.paid;
        total.owed += b.owed;
        total.raised += b.raised;
    };
    for (const RecordedRace& r : recordedRaces())
        add(r.book(), std::to_string(r.race.number) + ". " + r.banner + (r.calledOff ? " (called off, refunded)" : ""));
    const RaceInProgress now = inProgress();
    const RaceBook current = currentBook();
    // This race is not in the record yet, so its title takes the banner now set.
    add(current, std::to_string(now.race.number) + ". " + folder_.state.bannerText + " (in progress)");
    if (current.held != 0) lines.push_back("   on bets not yet settled: " + money(current.held));
    lines.push_back(" ");
    lines.push_back(zoneLine(
        {"TOTAL", money(total.bet), money(total.refunded), money(total.paid), money(total.owed), money(total.raised)}));
    if (total.held != 0) lines.push_back("NOT YET SETTLED " + money(total.held));
    lines.push_back(" ");
    lines.push_back("RAISED TONIGHT " + money(total.raised));
    // Said on the paper, since the house's share shown at the payoff is not
    // always the figure above.
    lines.push_back("RAISED is what the pools leave after every winner's money, each payment rounded to the");
    lines.push_back("cent: it can differ by a few cents from the house's share shown at CALCULATE PAYOFF.");
    return lines;
}

} // namespace stridemark
