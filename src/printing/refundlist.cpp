/*
 * Makes the text lines of a refund list, from heading to total, and leaves printing them to the
 * caller.
 */
#include "refundlist.h"

#include "core/money.h"

namespace stridemark {

std::vector<std::string> refundListHead(const std::string& title)
{
    return {title, " ", "Bettor Name                  Amount", " "};
}

std::string refundLine(const std::string& name, double amount, const CurrencyFormat& currency)
{
    // A name of up to 27 characters puts the amount at offset 28; a longer one pushes it to a
    // later zone.
    return zoneLine({padRight(name, 20), currency(amount)});
}

std::vector<std::string> refundTotalLines(double total, const CurrencyFormat& currency)
{
    return {" ", "TOTAL BETS " + currency(total)};
}

} // namespace stridemark
