/*
 * Rounds amounts to whole cents, then formats them in the locale's currency.
 */
#include "currency.h"

#include "core/money.h"

namespace stridemark {

QString Currency::format(double amount) const
{
    const double cents = static_cast<double>(roundToCents(amount));
    return locale_.toCurrencyString(cents / 100.0, locale_.currencySymbol(), 2);
}

} // namespace stridemark
