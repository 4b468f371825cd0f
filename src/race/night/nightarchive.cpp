// The night's record: each race kept in a folder of its own once the next
// race begins, with its late winners' payments, and the books worked out
// from it.

#include "race/night/nightrecord.h"

#include "race/bettingdesk.h"
#include "race/ledger.h"
#include "race/night/nightfiles.h"
#include "race/racecard.h"
#include "race/raceroster.h"
#include "race/readers.h"
#include "race/settlement.h"
#include "stores/files/filemoneystore.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "printing/printzones.h"
#include "printing/refundlist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace stridemark {

using namespace nightfiles;

std::vector<RecordedRace> NightRecord::recordedRaces() const
{
    std::vector<RecordedRace> races;
    for (const RecordedEntry& e : store_.keptRecord())
        races.push_back({e.race, e.banner, e.calledOff, e.folder, &store_});
    return races;
}

std::string NightRecord::recordFolderOf(const RaceIdentity& race) const
{
    for (const RecordedRace& r : recordedRaces())
        if (r.race == race) return r.folder;
    return {};
}

bool NightRecord::inRecord(const RaceIdentity& race) const
{
    const std::vector<RecordedRace> races = recordedRaces();
    return std::any_of(races.begin(), races.end(), [&](const RecordedRace& r) { return r.race == race; });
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
        if (i < values.takenBack.size() && values.takenBack[i])
            takenBack += formatRecord({Field::numberField(static_cast<double>(i)), Field::numberField(b.bettor),
                                       Field::numberField(b.post), Field::numberField(b.code),
                                       Field::numberField(b.amount)});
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

void NightRecord::exportRecord(const std::string& to) const
{
    for (const RecordedRace& r : recordedRaces()) {
        const std::optional<RaceValues> values = store_.valuesOfRace(r.race);
        if (!values) continue;
        const std::string folder =
            freeFolderName(to + racePrefix(r.race.number) +
                           (folderSafe(r.banner).empty() ? "" : " - " + folderSafe(r.banner)));
        createDirectory(folder + ".new");
        writeRaceFiles(folder + ".new/", *values);
        appendToFile(folder + ".new/" + SummaryFile, summaryRecord(r.race, r.banner, r.calledOff, r.book()));
        renameFile(folder + ".new", folder);
    }
}

void NightRecord::moveRecordFrom(const std::string& from)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string folder = entry.path().string() + "/";
        if (!entry.is_directory() || name.rfind("Race ", 0) != 0 || name.ends_with(".new") ||
            !fileExists(folder + SummaryFile))
            continue;
        const SummaryRecord s = readSummary(folder + SummaryFile);
        RaceValues values;
        values.card = readCard(folder + "Horses", FileOp::HorsesRead).records;
        values.roster = readRoster(folder + "Bettors", FileOp::BettorsRead).records;
        values.bets = readLedger(folder + "Bets").records;
        values.takenBack = takenBackRecords(folder + TakebacksFile, values.bets);
        if (!s.calledOff) {
            if (const ResultsRead result = readResultsFile(folder + "Results"); result.result)
                values.result = result.result;
            // What either copy of the payments holds was paid.
            values.payments = readPaymentsFile(folder + "Payments").payments;
            for (const Payment& b : readPaymentsFile(folder + "Paymentsbackup").payments)
                if (std::none_of(values.payments.begin(), values.payments.end(),
                                 [&](const Payment& p) { return p.bettor == b.bettor; }))
                    values.payments.push_back(b);
        }
        store_.keepMovedRace({s.race, s.banner, s.calledOff}, values);
    }
}

std::vector<BetRecord> NightRecord::recordedBets(const RaceIdentity& race) const
{
    if (!inRecord(race)) return {};
    const std::optional<RaceValues> values = store_.valuesOfRace(race);
    return values ? values->bets : std::vector<BetRecord>{};
}

RaceBook NightRecord::currentBook() const
{
    const RaceInProgress now = inProgress();
    // The race as the store hands it over: on a shared night nothing in this
    // desk's folder, edited or torn, changes a figure.
    return bookOf(store_, now.race, false, now.phase == Phase::Official);
}

double NightRecord::raisedBefore() const
{
    long long raised = 0;
    for (const RecordedRace& r : recordedRaces()) raised += r.book().raised;
    return fromCents(raised);
}

void NightRecord::recordRace(const RaceIdentity& race, bool calledOff)
{
    // Part of the transition under way: on a shared night its one
    // transaction, where the race's row takes the state (its card, roster
    // and money are rows already); on the files the race's folder.
    store_.recordRace({race, folder_.state.bannerText, calledOff, {}});
}

} // namespace stridemark
