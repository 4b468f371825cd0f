#pragma once

#include "core/filechannels.h"
#include "core/racestate.h"
#include "night/bets.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// One line of Bets (without its line end) is one bet record that reads whole
// and that the totals can take.
bool betLineReadsWhole(const std::string& line);

// Bets cannot tell a bet taken back in its turn (never paid for) from a
// refund: both are a minus record. The Takebacks file beside Bets names each
// minus record that took a bet back, by its place in Bets (from 0) and its
// fields, so that the race's book counts it as neither bet nor refunded. A
// line that does not match Bets (left from other bets) is ignored.
inline const char* const TakebacksFile = "Takebacks";
void markTakenBack(const std::string& path, int index, const BetRecord& minus);
// The Takebacks line of the record at index (from 0) of Bets, which took back a bet.
std::string takeBackRecord(int index, const BetRecord& minus);
std::vector<bool> takenBackRecords(const std::string& path, const std::vector<BetRecord>& records);

// Bet records to Bets (channel 1) and then to Betsbackup (channel 3), one
// write and one sync per file. When any step fails both files are cut back
// to where they were before the error is thrown: the records reach both
// files or neither.
void writeBetRecords(FileChannels& files, const std::vector<BetRecord>& bets);

// The end of a bet file after its last line end: a record whose write was cut
// off (a power cut, the program killed) and which no click ever acknowledged.
struct TornTail {
    std::string sideFile; // where the cut bytes are kept
    std::string bytes;
};
// Cuts a torn end off the file, appending the bytes to FILE.torn first;
// nothing when the file is missing or ends with a line end.
std::optional<TornTail> cutTornTail(const std::string& path);

// Betsbackup of the current data folder held open for appending on channel 3,
// so that every bet record reaches both files of the same folder. On opening
// it, whole records that a crash kept from it (it is exactly the start of
// Bets) are copied to it from Bets.
void ensureBackupChannel(const RaceState& race, FileChannels& files);

// Both bet files created empty, channels 1 and 3 open for appending on them:
// a race whose Bets file is missing starts its ledger afresh. A Betsbackup
// that holds records is kept aside as Betsbackup.old first.
void createBetFiles(const RaceState& race, FileChannels& files);

} // namespace stridemark
