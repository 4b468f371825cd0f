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

std::optional<RaceValues> NightStore::valuesOfRecordedRace(const RecordedEntry& race) const
{
    // A called-off race has no result or payments, whatever its rows hold.
    std::optional<RaceValues> values = valuesOfRace(race.race);
    if (values && race.calledOff) {
        values->result.reset();
        values->payments.clear();
    }
    return values;
}

std::optional<Transition> StartKeeper::transitionToFinish(const RaceIdentity&, std::string&)
{
    return std::nullopt;
}

std::vector<std::string> StartKeeper::catchUpAtStart(const RaceIdentity&, const std::optional<Payment>&)
{
    return {};
}

} // namespace stridemark
