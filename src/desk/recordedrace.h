#pragma once

#include "night/racebook.h"

#include <string>

namespace stridemark {

class NightStore;

// A race kept in the night's record: its folder holds copies of its files.
struct RecordedRace {
    RaceIdentity race;
    std::string banner;
    bool calledOff = false;
    std::string folder; // ending in '/' (on the files)
    // The store that keeps the race (its bets, result, payments, card and
    // roster): its book is worked out from what the store hands over.
    const NightStore* store = nullptr;

    // Late payments included.
    RaceBook book() const;
};

// The book of the race from the store's values; a race the store does not
// hold is a problem of the book.
RaceBook bookOf(const NightStore& store, const RaceIdentity& race, bool calledOff, bool officialResult);

} // namespace stridemark
