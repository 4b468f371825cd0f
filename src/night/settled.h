#pragma once

// What a race's settlement leaves: its result and the winners paid.

#include "night/payoffcalculation.h"
#include "night/raceidentity.h"

#include <string>

namespace stridemark {

// The result kept for a race: whose it is, and the finishers and house
// percentage it was calculated from. One record: race number, stamp, win,
// place and show posts, house percentage.
struct KeptResult {
    RaceIdentity race;
    PayoffInput input;
};

// A winner paid, as the payments file keeps it: one record each, race
// number, stamp, bettor, name, amount, date and time.
struct Payment {
    RaceIdentity race;
    int bettor = 0;
    std::string name;
    double amount = 0;
    std::string when; // "2026-12-15 21:04"
};

// A file's record belongs to the race: the same identity, or both without a
// stamp (written before races had stamps).
bool belongsTo(const RaceIdentity& recorded, const RaceIdentity& race);

} // namespace stridemark
