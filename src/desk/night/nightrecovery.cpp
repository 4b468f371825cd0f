// What a start puts right in the night: a folder of another night moved
// aside, a transition cut off finished, the race in progress made sure of.

#include "desk/night/nightrecord.h"

#include "desk/bettingdesk.h"
#include "desk/ledger.h"
#include "desk/night/nightfiles.h"
#include "desk/racecard.h"
#include "desk/raceroster.h"
#include "desk/readers.h"
#include "desk/settlement.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "printing/printzones.h"
#include "printing/refundlist.h"
#include "desk/nightfile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace stridemark {

using namespace nightfiles;

void NightRecord::keepFolderOfAnotherNight(std::vector<std::string>& told)
{
    const std::string identity = store_.nightIdentity();
    if (identity.empty()) return;
    const std::string mark = folder_.file(NightIdentityFile);
    const bool marked = fileExists(mark);
    if (marked && readWholeFile(mark) == identity) return;
    // A folder of another night (or of a night from before desks marked
    // their folders) has all it holds of that night moved aside whole, so
    // that nothing of it reaches this night. A folder that never held a
    // night's money (a new desk's, with a card typed in) is simply taken on.
    std::vector<std::filesystem::path> night;
    bool money = marked;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.state.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        const bool deskOwn = name == "Init" || name == "Stridemark.lock" || name == "Board" || name.ends_with(".pdf") ||
                             name.rfind("Kept ", 0) == 0;
        if (deskOwn) continue;
        night.push_back(entry.path());
        const bool card = name.rfind("Horses", 0) == 0 || name.rfind("Bettors", 0) == 0 || name == "Scratched";
        if (!card && !((name == "Bets" || name == "Betsbackup") && !fileHoldsRecords(entry.path().string())))
            money = true;
    }
    if (money && !night.empty()) {
        const std::string kept = freeFolderName(folder_.state.dataDir + "Kept from another night");
        createDirectory(kept);
        for (const std::filesystem::path& path : night)
            renameFile(path.string(), kept + "/" + path.filename().string());
        told.push_back("This desk's folder held the files of another night (" + std::to_string(night.size()) +
                       " files and folders). They are kept in " + kept +
                       " and nothing of them reaches the hall's server: this desk shows the server's night.");
    }
    folder_.files.writeSmallFile(mark, identity);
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

void NightRecord::checkNightAgainstBackup(std::vector<std::string>& told)
{
    // A shared night's phase is the server's; an older folder has no backup.
    if (folder_.shared) return;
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
    } else if (inRecord(backup->race) && !inRecord(night->race)) {
        // Next Race wrote Night, and the program stopped before its backup.
        trusted = *night;
        why = "was ahead of its backup";
    } else {
        // A Night of another night or folder, or of a race already past.
        why = "named another race than its backup (" + phaseSaid(*night) +
              (!inRecord(night->race) ? ", a race of another night or folder"
                                                   : ", a race already in the night's record") +
              ")";
    }
    std::string kept;
    try {
        if ((night && !(trusted == *night)) || unreadable) kept = folder_.keepAside(NightFile);
        during(FileOp::None, [&] { store_.writeRaceInProgress(trusted, std::nullopt); });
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

void NightRecord::reportRecordWithoutSummary(std::vector<std::string>& told) const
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

std::vector<std::string> NightRecord::recoverNight()
{
    std::vector<std::string> told;
    removeBuildingFolders(folder_.state.dataDir);
    reportRecordWithoutSummary(told);
    checkNightAgainstBackup(told);
    if (std::string finished = finishInterrupted(); !finished.empty()) told.push_back(finished);
    bool rewrite = true;
    std::optional<RaceInProgress> before;
    try {
        before = store_.readRaceInProgress();
        rewrite = !before;
    } catch (const FileError& e) {
        // Damaged, or a number no race of a night can have: kept aside and
        // written again from the night's record.
        std::string kept;
        try {
            kept = "It is kept as " + folder_.keepAside(NightFile) + " in the data folder, and the";
        } catch (const FileError&) {
            kept = "It cannot be moved aside (the folder is read-only); the";
        }
        told.push_back("The Night file, which says which race is in progress, could not be trusted (" +
                       std::to_string(e.code) + " " + e.description + "). " + kept +
                       " race in progress is taken from the night's record: race " +
                       std::to_string(inProgress().race.number) + ".");
    }
    RaceInProgress now = inProgress();
    const ResultsRead results = store_.readResult(NightStore::Copy::Main);
    if (rewrite && !store_.holdsSettlement()) now.race.stamp = newRaceStamp();
    // Without a Night file, a result kept for the race that follows the
    // record is that race's: its identity is taken from the result.
    if (rewrite && results.result && results.result->race.number == now.race.number &&
        !inRecord(results.result->race))
        now.race = results.result->race;
    // CALCULATE PAYOFF cut off between keeping the result and making it
    // official: the result kept is this race's, so it is official.
    if (now.phase != Phase::Official && results.result && belongsTo(results.result->race, now.race)) {
        now.phase = Phase::Official;
        rewrite = true;
    }
    try {
        if (rewrite) writeNight(now, before);
    } catch (const FileError&) {
        // A read-only folder (a locked stick): the race is still read as it
        // stands, and the first change of its phase reports the failure.
    }
    return told;
}

std::string NightRecord::finishInterrupted()
{
    std::string told;
    const std::optional<Transition> t = store_.transitionToFinish(inProgress().race, told);
    if (!t) return told;
    during(transitionOp(t->kind), [&] { runTransition(*t); });
    return transitionName(t->kind) + " for race " + std::to_string(t->from.number) +
           " was cut off before it was finished (the program stopped, or a file could not be "
           "written). It has "
           "been finished now: " +
           (t->kind == Transition::Kind::Initialize
                ? "the files chosen were cleared, and kept first in " + t->kept + "."
                : "race " + std::to_string(t->from.number) + " is in the night's record" +
                      (t->kind == Transition::Kind::CallOff ? " as called off, its bets refunded" : "") +
                      ", and race " + std::to_string(t->to.number) + " can take bets.");
}

} // namespace stridemark
