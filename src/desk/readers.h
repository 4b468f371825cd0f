#pragma once

#include "core/fileerror.h"
#include "core/racestate.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// What a reader of a data file got. A read that stops part-way keeps the
// records read before the stop and says why it stopped; each caller decides
// whether that is a recovery, a report or the end of the operation.
template <typename Record> struct FileRead {
    std::vector<Record> records;
    std::optional<FileError> failure; // set when the file could not be read whole
    bool missing = false;             // the file does not exist (failure is then 53)

    bool whole() const { return !failure; }
};

// The card as a new race starts it: post n, pool "0", blank saddle and name.
HorseRow blankCardRow(int post);

// The first post (1..21) whose pool is not one digit 0..9, or 0.
int firstBadPool(const std::vector<HorseRow>& card);

// A horse scratched from a race, as the room's board lists it.
struct ScratchLine {
    int raceNumber = 0;
    std::string stamp;
    int post = 0;
    std::string saddle, name;
};
} // namespace stridemark
