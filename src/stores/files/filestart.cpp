// What the files put right of their own at a desk's start: a record folder
// half made, a record folder without its Summary, Night against its backup.

#include "stores/files/filenightstore.h"

#include "stores/files/nightfiles.h"
#include "stores/files/betfiles.h"
#include "stores/files/nightfile.h"

#include "core/datafiles.h"

#include <algorithm>
#include <filesystem>

namespace stridemark {

using namespace nightfiles;

bool FileNightStore::holdsAnyOf(const NightToKeep& what)
{
    // A file that holds records is kept even when it does not read whole.
    return (what.card && fileHoldsRecords(folder_.file("Horses"))) ||
           (what.roster && fileHoldsRecords(folder_.file("Bettors"))) ||
           (what.money && (fileHoldsRecords(folder_.file("Bets")) || fileExists(folder_.file("Results")) ||
                           fileExists(folder_.file("Payments")))) ||
           (what.receipts && fileExists(folder_.file(ReceiptBookFile)));
}

void FileNightStore::keepAsFiles(const std::string& folder)
{
    for (const char* name : {"Horses", "Horsesbackup", "Bettors", "Bettorsbackup", "Bets", "Betsbackup",
                             TakebacksFile, NightBackupFile, "Results", "Resultsbackup", "Payments", "Paymentsbackup",
                             NightFile, ReceiptBookFile})
        if (fileExists(folder_.file(name))) copyFile(folder_.file(name), folder + name);
}

void FileNightStore::clearBetsOfRace(BetsEnd how)
{
    // A failure is titled by the transition that clears them.
    folder_.files.close(BetsChannel);
    folder_.files.close(BackupChannel);
    if (how == BetsEnd::CalledOff) {
        // The one operation that removes them.
        for (const char* name : {"Bets", "Betsbackup", TakebacksFile})
            if (fileExists(folder_.file(name))) deleteFile(folder_.file(name));
        return;
    }
    for (const char* name : {"Bets", "Betsbackup"}) {
        if (how == BetsEnd::Initialize) folder_.passStep(name);
        folder_.files.openOutput(BetsChannel, folder_.file(name));
        folder_.files.close(BetsChannel);
    }
    if (fileExists(folder_.file(TakebacksFile))) deleteFile(folder_.file(TakebacksFile));
    folder_.files.openAppend(BackupChannel, folder_.file("Betsbackup"));
}

std::vector<std::string> FileNightStore::putRightAtStart()
{
    std::vector<std::string> told;
    removeBuildingFolders(folder_.state.dataDir);
    reportRecordWithoutSummary(told);
    checkNightAgainstBackup(told);
    setUntrustedNightAside(told);
    return told;
}

void FileNightStore::setUntrustedNightAside(std::vector<std::string>& told)
{
    try {
        readRaceInProgress();
        return;
    } catch (const FileError& e) {
        // Damaged, or a number no race of a night can have: kept aside, and
        // the race in progress written again from the night's record.
        std::string kept;
        try {
            kept = "It is kept as " + folder_.keepAside(NightFile) + " in the data folder, and the";
        } catch (const FileError&) {
            kept = "It cannot be moved aside (the folder is read-only); the";
        }
        int next = 1;
        for (const RecordedEntry& r : keptRecord()) next = std::max(next, r.race.number + 1);
        told.push_back("The Night file, which says which race is in progress, could not be trusted (" +
                       std::to_string(e.code) + " " + e.description + "). " + kept +
                       " race in progress is taken from the night's record: race " + std::to_string(next) + ".");
    }
}

namespace {

std::string phaseSaid(const RaceInProgress& night)
{
    return "race " + std::to_string(night.race.number) + ", " +
           (night.phase == Phase::Betting  ? "betting open"
            : night.phase == Phase::Closed ? "betting closed (the off)"
                                           : "result official");
}

} // namespace

void FileNightStore::checkNightAgainstBackup(std::vector<std::string>& told)
{
    // An older folder has no backup.
    std::optional<RaceInProgress> backup;
    try {
        backup = readNightFile(folder_.file(NightBackupFile));
    } catch (const FileError&) {
        return;
    }
    if (!backup) return;
    std::optional<RaceInProgress> night;
    bool unreadable = false;
    try {
        night = readNightFile(folder_.file(NightFile));
    } catch (const FileError&) {
        unreadable = true;
    }
    if (night && *night == *backup) return;
    // An empty Night is a first write cut off: the backup holds the race.
    const bool empty =
        !night && !unreadable && fileExists(folder_.file(NightFile)) && readWholeFile(folder_.file(NightFile)).empty();
    RaceInProgress trusted = *backup;
    std::string why;
    if (!night) {
        why = unreadable ? "could not be read" : "was missing";
    } else if (night->race == backup->race) {
        // One of the two writes of a change of phase was cut off, or Night
        // was edited: the later phase stands (a mistaken off is reopened
        // again from the menu; an off is never forgotten).
        trusted = night->phase > backup->phase ? *night : *backup;
        why = "said " + phaseSaid(*night) + " where its backup said " + phaseSaid(*backup);
    } else if (!recordFolderOf(backup->race).empty() && recordFolderOf(night->race).empty()) {
        // Next Race wrote Night, and the program stopped before its backup.
        trusted = *night;
        why = "was ahead of its backup";
    } else {
        // A Night of another night or folder, or of a race already past.
        why = "named another race than its backup (" + phaseSaid(*night) +
              (recordFolderOf(night->race).empty() ? ", a race of another night or folder"
                                                   : ", a race already in the night's record") +
              ")";
    }
    std::string kept;
    try {
        if ((night && !(trusted == *night)) || unreadable) kept = folder_.keepAside(NightFile);
        during(FileOp::None, [&] { writeRaceInProgress(trusted, std::nullopt); });
    } catch (const FileError& e) {
        // A read-only folder: nothing can be written, money included; the
        // start goes on and says what the Night file should hold.
        told.push_back("The Night file does not agree with its backup (it " + why + "), and it cannot be put right (" +
                       std::to_string(e.code) + " " + e.description + "). The race in progress should be " +
                       phaseSaid(trusted) + ": ask for help before any more money moves.");
        return;
    }
    if (empty) return;
    if (night && trusted == *night && why == "was ahead of its backup") return; // nothing the operator need know
    told.push_back("The Night file, which says which race is in progress and whether its betting is open, " + why +
                   ". The race in progress is " + phaseSaid(trusted) + ", as the night's own files say" +
                   (kept.empty() ? "" : "; the file found is kept as " + kept + " in the data folder") +
                   ". Check it on the main menu before any more money moves.");
}

void FileNightStore::reportRecordWithoutSummary(std::vector<std::string>& told) const
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.state.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name.rfind("Race ", 0) != 0 || name.ends_with(".new")) continue;
        if (fileExists(entry.path().string() + "/" + SummaryFile)) continue;
        told.push_back("The folder " + name + " of the night's record has no " + SummaryFile +
                       " file, so that race is left out of the night report and its late winners cannot be "
                       "paid from it. Its other files are still there: ask for help before the night report is "
                       "taken as the night's money.");
    }
}

} // namespace stridemark
