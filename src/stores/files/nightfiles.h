#pragma once

// What the files store keeps of the night in the data folder: the names of
// its files and the helpers that make and read the race folders of the
// night's record.

#include "night/racebook.h"
#include "night/raceidentity.h"

#include "core/fileerror.h"

#include <cstddef>
#include <string>

namespace stridemark::nightfiles {

inline const char* const NightFile = "Night";
inline const char* const TransitionFile = "Transition";
inline const char* const NightBackupFile = "Nightbackup";
inline const char* const SummaryFile = "Summary";
// What the night's record keeps of a race: enough to work out its book and
// to pay its late winners from it.
inline const char* const RecordedFiles[] = {"Horses",   "Bettors",       "Bets",           "Results",
                                            "Payments", "Resultsbackup", "Paymentsbackup", "Takebacks"};
inline const char* const SettlementFiles[] = {"Results", "Resultsbackup", "Payments", "Paymentsbackup"};
inline constexpr std::size_t BannerInFolderName = 40;

// The banner as part of a folder name: the operator's text never becomes a
// path of its own (no slash, no dots leading out of the folder).
std::string folderSafe(const std::string& banner);
// "Race 03": the start of a race's folder name in the record.
std::string racePrefix(int number);

// The Summary of a race in the record: number, banner, called off (1 or 0),
// the book's figures when the race was recorded, and the race's stamp.
struct SummaryRecord {
    RaceIdentity race;
    std::string banner;
    bool calledOff = false;
};
SummaryRecord readSummary(const std::string& path);
// The Summary's record of a race with the book it was recorded with.
std::string summaryRecord(const RaceIdentity& race, const std::string& banner, bool calledOff, const RaceBook& book);

// A record or a Kept folder cut off while it was made was never used: removed.
void removeBuildingFolders(const std::string& dataDir);

} // namespace stridemark::nightfiles
