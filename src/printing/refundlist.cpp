#include "refundlist.h"

#include "core/money.h"
#include "core/roster.h"

namespace stridemark {

std::vector<std::string> refundListHead(const std::string& title)
{
    return {title, " ", "Bettor Name                  Amount", " "};
}

std::string refundLine(const std::string& name, double amount, const CurrencyFormat& currency)
{
    return zoneLine({padRight(name, 20), currency(amount)});
}

std::vector<std::string> refundLines(const RaceState& race, int post,
                                     const CurrencyFormat& currency)
{
    std::vector<std::string> lines;
    for (const BettorRow& row : race.bettorList) {
        if (row.number == 0 || row.number == DeletedBettor) continue;
        const double amount = netStake(race, row.number, post);
        if (amount != 0) lines.push_back(refundLine(row.name, amount, currency));
    }
    return lines;
}

std::vector<std::string> refundTotalLines(double total, const CurrencyFormat& currency)
{
    return {" ", "TOTAL BETS " + currency(total)};
}

} // namespace stridemark
