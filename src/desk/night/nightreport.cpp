// The night report: every race of the night with what it owes, and the
// night's totals.

#include "desk/night/nightrecord.h"

#include "desk/bettingdesk.h"
#include "desk/racecard.h"
#include "desk/raceroster.h"
#include "desk/readers.h"
#include "desk/settlement.h"

#include "core/money.h"
#include "printing/printzones.h"
#include "printing/refundlist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace stridemark {


Document NightRecord::nightReport() const
{
    const auto money = [this](long long cents) { return folder_.currency(fromCents(cents)); };
    Document lines{"NIGHT REPORT  " + folder_.state.bannerText, " ",
                   zoneLine({"RACE", "BET", "REFUNDED", "PAID", "OWED", "RAISED"}), " "};
    RaceBook total;
    // One line a race, its figures under their headings: the race's number
    // and what became of it in the RACE column, so the table never wraps on a
    // 1024-pixel screen; the race's banner follows only where it differs
    // from the night's.
    auto add = [&](const RaceBook& b, const std::string& race, const std::string& banner) {
        lines.push_back(
            zoneLine({race, money(b.bet), money(b.refunded), money(b.paid), money(b.owed), money(b.raised)}));
        if (banner != folder_.state.bannerText) lines.push_back("   " + banner);
        for (const OwedWinner& w : b.owedWinners)
            lines.push_back("   still owed: " + w.name + "  " + money(toCents(w.amount)));
        if (!b.problem.empty()) lines.push_back("   " + b.problem);
        if (const std::string wrong = b.discrepancy(); !wrong.empty()) lines.push_back("   " + wrong);
        total.bet += b.bet;
        total.refunded += b.refunded;
        total.held += b.held;
        total.paid += b.paid;
        total.owed += b.owed;
        total.raised += b.raised;
    };
    for (const RecordedRace& r : recordedRaces())
        add(r.book(), std::to_string(r.race.number) + (r.calledOff ? " called off" : ""), r.banner);
    const RaceInProgress now = gate_.inProgress();
    const RaceBook current = currentBook();
    add(current, std::to_string(now.race.number) + " current", folder_.state.bannerText);
    if (current.held != 0) lines.push_back("   on bets not yet settled: " + money(current.held));
    lines.push_back(" ");
    lines.push_back(zoneLine(
        {"TOTAL", money(total.bet), money(total.refunded), money(total.paid), money(total.owed), money(total.raised)}));
    if (total.held != 0) lines.push_back("NOT YET SETTLED " + money(total.held));
    lines.push_back(" ");
    lines.push_back("RAISED TONIGHT " + money(total.raised));
    // Said on the paper, since the house's share shown at the payoff is not
    // always the figure above.
    lines.push_back("RAISED is what the pools leave after each winner's money, rounded to the cent:");
    lines.push_back("it can differ by a few cents from the house's share shown at CALCULATE PAYOFF.");
    // Where desks share the night: what each desk's login did, so that each
    // cash box can be counted against its own figures.
    if (const std::vector<NightStore::DeskFigures> desks = store_.figuresByDesk(); !desks.empty()) {
        lines.push_back(" ");
        lines.push_back("BY DESK");
        lines.push_back(zoneLine({"DESK", "RECEIPTS", "COLLECTED", "PAID", "", ""}));
        for (const NightStore::DeskFigures& d : desks)
            lines.push_back(
                zoneLine({d.desk, std::to_string(d.receipts), money(d.collected), money(d.paid), "", ""}));
    }
    return lines;
}

} // namespace stridemark
