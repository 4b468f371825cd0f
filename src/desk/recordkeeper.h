#pragma once

#include "night/racebook.h"
#include "night/raceidentity.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// A race of the night's record as its store lists it.
struct RecordedEntry {
    RaceIdentity race;
    std::string banner;
    bool calledOff = false;
    // Where the files store keeps the race: its folder in the record
    // (ending in '/'), for the operator to look at; empty on the server.
    std::string folder;
};

// The night's record: the races the night has left, each recorded (its
// money as it stood) or called off; the night's transitions, its archive,
// its report and the move of a night ask it.
class RecordKeeper {
public:
    virtual ~RecordKeeper() = default;

    // The night's record in race order: the data folder's race folders on
    // the files, a state of each race's row on the hall's server (with its
    // card, roster and money as rows).
    virtual std::vector<RecordedEntry> keptRecord() const = 0;
    // The race in progress kept in the night's record (recorded or called
    // off, with its banner), as part of the transition under way; a race
    // recorded already stays as it is.
    virtual void recordRace(const RecordedEntry& race) = 0;
    // The night's record set aside by Initialize Files, nothing of it
    // destroyed: the files' race folders move into the kept folder (ending
    // in '/'); the server's races stay as rows in no night, with a copy of
    // them as files in the kept folder. The files' receipt book goes with
    // the night (copied into the kept folder before): the next night draws
    // a number of its own.
    virtual void setRecordAside(const std::string& keptFolder) = 0;
    // A race of a night moved in (or exported), kept in the record whole:
    // its card, roster, bets with take-backs, result and payments. A race
    // kept already stays as it is.
    virtual void keepMovedRace(const RecordedEntry& race, const RaceValues& values) = 0;
};

} // namespace stridemark
