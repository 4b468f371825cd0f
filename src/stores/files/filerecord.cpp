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

std::string FileMoneyStore::recordFolderOf(const RaceIdentity& race) const
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.state.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string summary = entry.path().string() + "/" + SummaryFile;
        if (!entry.is_directory() || name.rfind("Race ", 0) != 0 || name.ends_with(".new") || !fileExists(summary))
            continue;
        try {
            if (readSummary(summary).race == race) return entry.path().string() + "/";
        } catch (const FileError&) {
            // A summary damaged by hand names no race.
        }
    }
    return {};
}

std::optional<RaceValues> FileMoneyStore::valuesOfRace(const RaceIdentity& race) const
{
    // A race of the record from its folder; the race in progress (not yet
    // in the record) from the data folder's files.
    const std::string recorded = recordFolderOf(race);
    return valuesInFolder(recorded.empty() ? folder_.state.dataDir : recorded, race);
}

} // namespace stridemark
