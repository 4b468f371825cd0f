// A race as the files hand it over: the race in progress from the data
// folder's files, a race of the night's record from its folder's copies.
// What cannot be read whole is said as the race's problem, and its money
// stays held.

#include "stores/files/filemoneystore.h"

#include "race/ledger.h"
#include "race/night/nightfiles.h"
#include "race/readers.h"
#include "race/settlementfiles.h"

#include "core/datafiles.h"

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
    for (const Payment& b : readPaymentsFile(folder + "Paymentsbackup").payments)
        if (std::none_of(paid.payments.begin(), paid.payments.end(),
                         [&](const Payment& p) { return p.bettor == b.bettor && belongsTo(p.race, race); }))
            problem("Payments lacks the payment to " + b.name + " that its backup holds.");
    for (const Payment& p : paid.payments)
        if (!belongsTo(p.race, race)) problem(belongsToAnotherRace("Payments", race));
    values.payments = paid.payments;

    const FileRead<HorseRow> card = readCard(folder + "Horses", FileOp::HorsesRead);
    const FileRead<BettorRow> roster = readRoster(folder + "Bettors", FileOp::BettorsRead);
    if (!card.whole() || !roster.whole())
        problem(card.whole() ? "Bettors could not be read whole." : "Horses could not be read whole.");
    values.card = card.records;
    values.roster = roster.records;
    return values;
}

std::vector<RecordedEntry> FileMoneyStore::keptRecord() const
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

std::string FileMoneyStore::recordFolderOf(const RaceIdentity& race) const
{
    for (const RecordedEntry& r : keptRecord())
        if (r.race == race) return r.folder;
    return {};
}

void FileMoneyStore::recordRace(const RecordedEntry& race)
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

std::optional<RaceValues> FileMoneyStore::valuesOfRace(const RaceIdentity& race) const
{
    // A race of the record from its folder; the race in progress (not yet
    // in the record) from the data folder's files.
    const std::string recorded = recordFolderOf(race);
    return valuesInFolder(recorded.empty() ? folder_.state.dataDir : recorded, race);
}

} // namespace stridemark
