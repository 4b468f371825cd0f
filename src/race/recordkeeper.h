#pragma once

#include "racebook.h"
#include "raceidentity.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// A race of the night's record as a store that keeps the record itself
// lists it.
struct RecordedEntry {
    RaceIdentity race;
    std::string banner;
    bool calledOff = false;
};

// The night's record where a store keeps it itself (the hall's server);
// the night's transitions, its archive and the move of a night ask it.
class RecordKeeper {
public:
    virtual ~RecordKeeper() = default;

    // The night's record where the store keeps it itself (the hall's server:
    // a state of each race's row, with its card, roster and money as rows);
    // nothing where the record is the data folder's race folders.
    virtual std::optional<std::vector<RecordedEntry>> keptRecord() const { return std::nullopt; }
    virtual bool keepsRecord() const { return false; }
    // The race in progress kept in the night's record (recorded or called
    // off, with its banner), as part of the transition under way; a race
    // recorded already stays as it is. Only where keptRecord() is kept.
    virtual void recordRace(const RecordedEntry& race) { (void)race; }
    // The night's record set aside by Initialize Files: its races stay in
    // the store, in no night's record.
    virtual void setRecordAside() {}
    // A race of a night moved in from files, kept in the record whole: its
    // card, roster, bets with take-backs, result and payments.
    virtual void keepMovedRace(const RecordedEntry& race, const RaceValues& values)
    {
        (void)race;
        (void)values;
    }
};

} // namespace stridemark
