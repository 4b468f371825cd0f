/*
 * Builds a race's book afresh from the store's values at each call, keeping no copy here.
 */
#include "recordedrace.h"

#include "nightstore.h"

namespace stridemark {

RaceBook bookOf(const NightStore& store, const RaceIdentity& race, bool calledOff, bool officialResult)
{
    if (const std::optional<RaceValues> values = store.valuesOfRace(race))
        return bookOfValues(*values, race, calledOff, officialResult);
    RaceBook book;
    book.race = race;
    book.calledOff = calledOff;
    book.problem = "Race " + std::to_string(race.number) + " is not kept.";
    return book;
}

RaceBook RecordedRace::book() const
{
    // The store pointer starts null and must be set first; a race not called off counts as
    // official.
    return bookOf(*store, race, calledOff, !calledOff);
}

} // namespace stridemark
