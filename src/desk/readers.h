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

// The 21 Horses records; a file with fewer is a failure (62). A failure is
// marked as a failure of op.
FileRead<HorseRow> readCard(const std::string& path, FileOp op);

// The Bettors records in file order; a 201st record is "index out of range".
FileRead<BettorRow> readRoster(const std::string& path, FileOp op);

// The Bets records in file order; a 1001st is "index out of range". Opening
// fails as "Bets input", a damaged record as "Bets Input".
FileRead<BetRecord> readLedger(const std::string& path);
// The same, the file read whole every time but parsed only when its text is
// not the text parsed last time (the same text reads as the same records).
struct LedgerCache {
    std::string text;
    FileRead<BetRecord> read;
    bool filled = false;
};
FileRead<BetRecord> readLedger(const std::string& path, LedgerCache& cache);

// The card and the roster from their text as another store keeps it (the
// hall's server), read by the same rules as their files.
FileRead<HorseRow> parseCard(const std::string& text, FileOp op);
FileRead<BettorRow> parseRoster(const std::string& text, FileOp op);

// The first post (1..21) whose pool is not one digit 0..9, or 0.
int firstBadPool(const std::vector<HorseRow>& card);

// A horse scratched from a race, as the room's board lists it.
struct ScratchLine {
    int raceNumber = 0;
    std::string stamp;
    int post = 0;
    std::string saddle, name;
};
// The lines of the Scratched file; a line cut off or damaged is no scratch.
std::vector<ScratchLine> parseScratches(const std::string& text);
std::string scratchRecord(const ScratchLine& line);

} // namespace stridemark
