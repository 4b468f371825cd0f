#include "reports.h"

#include "core/barcodeline.h"
#include "core/money.h"
#include "receiptserial.h"

namespace stridemark {

std::vector<std::string> receiptLines(const ReceiptHead& head, double collected, const std::string& bettorName,
                                      const std::vector<std::string>& betList, double total)
{
    // The race on the receipt: a race 1 receipt never passes for a race 3 one.
    std::vector<std::string> lines{
        head.banner,
        "RACE " + std::to_string(head.race) + "   RECEIPT " + std::to_string(head.number) + "   " + head.when,
        " ",
        "BET SUMMARY FOR " + bettorName,
        " ",
        "HORSE              BET"};
    lines.insert(lines.end(), betList.begin(), betList.end());
    lines.push_back(" ");
    // What was collected now beside the bettor's whole stake: the two differ
    // when the bettor had bets from an earlier turn.
    lines.push_back("TOTAL BETS " + formatMoney(total, DollarsPlain) + "   PAID NOW " +
                    formatMoney(collected, DollarsPlain));
    if (!head.serial.empty()) {
        // At the foot, where the pay desk's scanner finds it; the digits
        // under the bars, in fours, for typing when a scan fails.
        lines.push_back(" ");
        lines.push_back(barcodeLine(head.serial));
        lines.push_back("SERIAL " + inFours(head.serial));
    }
    return lines;
}

std::vector<std::string> winnersReportLines(const WinnersReport& r)
{
    auto rate = [&](int i) { return formatMoney(r.rates[static_cast<std::size_t>(i)], DollarsGrouped); };
    std::vector<std::string> lines{
        r.banner,
        "RACE " + std::to_string(r.race) + "  WINNERS   " + r.when,
        " ",
        zoneLine({"Horse(s)", "", "$WIN", "$PLACE", "$SHOW"}),
        " ",
        "1. " + r.finishers[0],
        zoneLine({" ", "", rate(0), rate(1), rate(2)}),
        " ",
        "2. " + r.finishers[1],
        zoneLine({" ", "", "", rate(3), rate(4)}),
        " ",
        "3. " + r.finishers[2],
        zoneLine({" ", "", "", "", rate(5)}),
        " ",
        zoneLine({"WINNER", "", "AMOUNT"}),
        " ",
    };
    for (const WinnerLine& w : r.winners)
        lines.push_back(zoneLine({padRight(w.name, 15), formatMoney(w.payoff, PayoffAmount)}));
    lines.push_back(" ");
    lines.push_back(zoneLine({"TOTAL BET", "TOTAL PAID"}));
    lines.push_back(zoneLine({r.totalBet, r.totalPaid}));
    return lines;
}

std::string betListLine(const std::string& horseNumber, const std::string& name, double amount,
                        const std::string& position)
{
    return padRight(horseNumber, 3) + "-" + padRight(name, 14) + " $" + formatMoney(amount, BetLineAmount) + " TO " +
           position;
}

std::string positionWord(int code)
{
    switch (code) {
    case 1: return "WIN";
    case 2: return "PLACE";
    case 3: return "SHOW";
    case 4: return "BOARD";
    default: return "";
    }
}

} // namespace stridemark
