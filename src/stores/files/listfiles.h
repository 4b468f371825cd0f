#pragma once

// The files' readers of the card, the roster and the bets, and the
// Scratched file's lines: the records of a data file as the desk's tables
// take them.

#include "desk/readers.h"

#include <string>
#include <vector>

namespace stridemark {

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

// The card and the roster from a text in their files' form (a copy kept
// elsewhere), read by the same rules as their files.
FileRead<HorseRow> parseCard(const std::string& text, FileOp op);
FileRead<BettorRow> parseRoster(const std::string& text, FileOp op);

// The lines of the Scratched file; a line cut off or damaged is no scratch.
std::vector<ScratchLine> parseScratches(const std::string& text);
std::string scratchRecord(const ScratchLine& line);

} // namespace stridemark
