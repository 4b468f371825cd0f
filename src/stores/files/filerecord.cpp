// A race as the files hand it over: the race in progress from the data
// folder's files, a race of the night's record from its folder's copies.
// What cannot be read whole is said as the race's problem, and its money
// stays held.

#include "stores/files/transitionfile.h"
#include "stores/files/filenightstore.h"
#include "stores/files/filesat.h"

#include "stores/files/betfiles.h"
#include "stores/files/nightfiles.h"
#include "stores/files/listfiles.h"
#include "stores/files/settlementfiles.h"

#include "core/datafiles.h"
#include "core/recordform.h"

#include <algorithm>
#include <filesystem>

namespace stridemark {

using namespace nightfiles;

RaceValues valuesInFolder(const std::string& folder, const RaceIdentity& race)
{
    RaceValues values;
    const auto problem = [&](std::string why) {
        if (values.problem.empty()) values.problem = std::move(why);
    };
    const FileRead<BetRecord> ledger = readLedger(folder + "Bets");
    values.bets = ledger.records;
    values.takenBack = takenBackRecords(folder + TakebacksFile, ledger.records);
    if (ledger.failure && !ledger.missing) values.betsProblem = "Bets could not be read whole.";

    const ResultsRead results = readResultsFile(folder + "Results");
    if (!results.result)
        problem(results.missing ? "Results is missing." : "Results could not be read whole.");
    else if (!belongsTo(results.result->race, race))
        problem(belongsToAnotherRace("Results", race));
    values.result = results.result;

    const PaymentsRead paid = readPaymentsFile(folder + "Payments");
    if (paid.damagedRecord)
        problem("Payments could not be read whole (record " + std::to_string(paid.damagedRecord) + ").");
    // A payment its backup holds and Payments lost (a line cut, the file
    // replaced or removed) is never made a second time.
    for (const Payment& p : paid.payments)
        if (!belongsTo(p.race, race)) problem(belongsToAnotherRace("Payments", race));
    values.payments = paid.payments;
    for (const Payment& b : readPaymentsFile(folder + "Paymentsbackup").payments)
        if (std::none_of(paid.payments.begin(), paid.payments.end(),
                         [&](const Payment& p) { return p.bettor == b.bettor && belongsTo(p.race, race); })) {
            problem("Payments lacks the payment to " + b.name + " that its backup holds.");
            // Paid all the same: what either copy holds was paid.
            values.payments.push_back(b);
        }

    const FileRead<HorseRow> card = readCard(folder + "Horses", FileOp::HorsesRead);
    const FileRead<BettorRow> roster = readRoster(folder + "Bettors", FileOp::BettorsRead);
    if (!card.whole() || !roster.whole())
        problem(card.whole() ? "Bettors could not be read whole." : "Horses could not be read whole.");
    values.card = card.records;
    values.roster = roster.records;
    return values;
}

std::vector<RecordedEntry> FileNightStore::keptRecord() const
{
    std::vector<RecordedEntry> races;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.state.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string summary = entry.path().string() + "/" + SummaryFile;
        if (!entry.is_directory() || name.rfind("Race ", 0) != 0 || name.ends_with(".new") || !fileExists(summary))
            continue;
        try {
            const SummaryRecord s = readSummary(summary);
            races.push_back({s.race, s.banner, s.calledOff, entry.path().string() + "/"});
        } catch (const FileError&) {
            // A summary damaged by hand: the race's files are still in its folder.
        }
    }
    std::sort(races.begin(), races.end(),
              [](const RecordedEntry& a, const RecordedEntry& b) { return a.race.number < b.race.number; });
    return races;
}

std::string FileNightStore::recordFolderOf(const RaceIdentity& race) const
{
    for (const RecordedEntry& r : keptRecord())
        if (r.race == race) return r.folder;
    return {};
}

void FileNightStore::recordRace(const RecordedEntry& race)
{
    // Recorded already (by a run cut off after it): it stays as it is.
    if (!recordFolderOf(race.race).empty()) return;
    const std::string& dataDir = folder_.state.dataDir;
    const RaceBook book = bookOfValues(valuesInFolder(dataDir, race.race), race.race, race.calledOff, !race.calledOff);
    const std::string finalFolder = freeFolderName(dataDir + racePrefix(race.race.number) +
                                                   (folderSafe(race.banner).empty() ? "" : " - " + folderSafe(race.banner)));
    const std::string building = finalFolder + ".new";
    folder_.passStep("record");
    removeBuildingFolders(dataDir);
    createDirectory(building);
    for (const char* name : RecordedFiles)
        if (fileExists(folder_.file(name))) copyFile(folder_.file(name), building + "/" + name);
    appendToFile(building + "/" + SummaryFile, summaryRecord(race.race, race.banner, race.calledOff, book));
    // The race is in the record whole, or not at all.
    renameFile(building, finalFolder);
}

namespace {

void writeRecords(const std::string& path, const std::string& text)
{
    if (!text.empty()) appendToFile(path, text);
}

// A race's values as the files of its folder in the record hold them.
void writeRaceFiles(const std::string& folder, const RaceValues& values)
{
    std::string text;
    for (const HorseRow& h : values.card) text += formatRecord(horseRecordFields(h));
    writeRecords(folder + "Horses", text);
    text.clear();
    for (const BettorRow& b : values.roster) text += formatRecord(bettorRecordFields(b));
    writeRecords(folder + "Bettors", text);
    text.clear();
    std::string takenBack;
    for (std::size_t i = 0; i < values.bets.size(); ++i) {
        const BetRecord& b = values.bets[i];
        text += formatRecord(betRecordFields(b));
        if (i < values.takenBack.size() && values.takenBack[i]) takenBack += takeBackRecord(static_cast<int>(i), b);
    }
    writeRecords(folder + "Bets", text);
    writeRecords(folder + TakebacksFile, takenBack);
    if (values.result)
        for (const char* name : {"Results", "Resultsbackup"})
            writeRecords(folder + name, formatRecord(resultsFields(values.result->race, values.result->input)));
    text.clear();
    for (const Payment& p : values.payments) text += paymentRecord(p);
    for (const char* name : {"Payments", "Paymentsbackup"}) writeRecords(folder + name, text);
}

} // namespace

void FileNightStore::keepMovedRace(const RecordedEntry& race, const RaceValues& values)
{
    if (!recordFolderOf(race.race).empty()) return;
    const std::string& dataDir = folder_.state.dataDir;
    const std::string folder = freeFolderName(dataDir + racePrefix(race.race.number) +
                                              (folderSafe(race.banner).empty() ? "" : " - " + folderSafe(race.banner)));
    createDirectory(folder + ".new");
    writeRaceFiles(folder + ".new/", values);
    appendToFile(folder + ".new/" + SummaryFile,
                 summaryRecord(race.race, race.banner, race.calledOff,
                               bookOfValues(values, race.race, race.calledOff, !race.calledOff)));
    renameFile(folder + ".new", folder);
}

void FileNightStore::setRecordAside(const std::string& keptFolder)
{
    // The night's record moves whole into the kept folder: nothing of it
    // is destroyed, and the next race is race 1 of a new night.
    for (const RecordedEntry& r : keptRecord()) {
        folder_.passStep("record moved");
        std::string folder = r.folder;
        folder.pop_back();
        const std::string kept = keptFolder + folder.substr(folder.find_last_of('/') + 1);
        // Moved already by a run cut off part-way: it is kept.
        std::error_code ec;
        if (directoryExists(kept))
            std::filesystem::remove_all(folder, ec);
        else
            renameFile(folder, kept);
    }
    if (fileExists(folder_.file(ReceiptBookFile))) {
        folder_.passStep("receipts");
        deleteFile(folder_.file(ReceiptBookFile));
    }
}

void FileNightStore::keepTransitionBegun(const Transition& t)
{
    folder_.files.writeSmallFile(folder_.file(TransitionFile), transitionRecord(t));
}

void FileNightStore::endTransition()
{
    folder_.passStep("done");
    if (fileExists(folder_.file(TransitionFile))) deleteFileSynced(folder_.file(TransitionFile));
}

std::optional<Transition> FileNightStore::transitionUnderWay() const
{
    try {
        return readTransitionFile(folder_.file(TransitionFile));
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::optional<Transition> FileNightStore::transitionToFinish(const RaceIdentity& now, std::string& told)
{
    std::optional<Transition> t;
    try {
        t = readTransitionFile(folder_.file(TransitionFile));
    } catch (const FileError&) {
        return std::nullopt;
    }
    if (!t) {
        forgetUnreadableTransition();
        return std::nullopt;
    }
    // An intent belongs to the race it began from (or, done but for its
    // removal, the race it made): one copied in from another folder or
    // night, or left from a race already past, would empty and record this
    // race's files under another race.
    if (!(now == t->from) && !(now == t->to)) {
        const std::string kept = keptAsidePath(folder_.file(TransitionFile), ".other");
        during(transitionOp(t->kind), [&] { renameFile(folder_.file(TransitionFile), kept); });
        told = "A Transition file names " + transitionName(t->kind) + " for race " + std::to_string(t->from.number) +
               ", but it is not this night's race in progress (race " + std::to_string(now.number) +
               "): it came from another data folder or night, or is left from a race already past. Nothing was "
               "done from it, and it is kept as " +
               kept.substr(folder_.state.dataDir.size()) + " in the data folder.";
        return std::nullopt;
    }
    return t;
}

void FileNightStore::forgetUnreadableTransition()
{
    const std::string path = folder_.file(TransitionFile);
    try {
        if (!fileExists(path)) return;
        const std::string text = readWholeFile(path);
        // Cut off before its line end: the intent never reached the disk
        // whole, so no step of it began.
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
            deleteFileSynced(path);
            return;
        }
        const std::string kept = folder_.keepAside(TransitionFile);
        folder_.notices.push_back("The Transition file, which names a Next Race, Clear/Refund All Bets or Initialize "
                                  "Files under way, cannot be read. It is kept as " +
                                  kept +
                                  " in the data folder and nothing was done from it: check the race in progress "
                                  "on the main menu.");
    } catch (const FileError&) {
        // A read-only folder: it is read, and forgotten, again at the next start.
    }
}

std::optional<RaceValues> FileNightStore::valuesOfRace(const RaceIdentity& race) const
{
    // A race of the record from its folder; the race in progress (not yet
    // in the record) from the data folder's files.
    const std::string recorded = recordFolderOf(race);
    return valuesInFolder(recorded.empty() ? folder_.state.dataDir : recorded, race);
}

} // namespace stridemark
