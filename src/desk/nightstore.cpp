// What every store does alike, from its own reads.

#include "nightstore.h"

namespace stridemark {

std::vector<Payment> NightStore::paidInRace(const RaceIdentity& race) const
{
    std::vector<Payment> paid;
    for (const Payment& p : readPayments().payments)
        if (belongsTo(p.race, race)) paid.push_back(p);
    return paid;
}

std::string NightStore::settlementProblem(const RaceInProgress& now) const
{
    return settlementProblemOf(readResult(), readPayments(), PaymentsRead{}, now);
}

} // namespace stridemark
