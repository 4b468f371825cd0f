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
    // Where the store keeps the record itself, no folder is part of it.
    if (const std::optional<std::vector<RecordedEntry>> kept = store_.keptRecord()) {
        for (const RecordedEntry& e : *kept)
            races.push_back({e.race, e.banner, e.calledOff, {}, &store_});
        return races;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.state.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string summary = entry.path().string() + "/" + SummaryFile;
        if (!entry.is_directory() || name.rfind("Race ", 0) != 0 || name.ends_with(".new") || !fileExists(summary))
            continue;
        try {
            const SummaryRecord s = readSummary(summary);
            races.push_back({s.race, s.banner, s.calledOff, entry.path().string() + "/", &store_});
        } catch (const FileError&) {
            // A summary damaged by hand: the race's files are still in its folder.
        }
    }
    std::sort(races.begin(), races.end(),
              [](const RecordedRace& a, const RecordedRace& b) { return a.race.number < b.race.number; });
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

std::string summaryRecord(const RaceIdentity& race, const std::string& banner, bool calledOff, const RaceBook& book)
{
    return formatRecord({Field::numberField(race.number), Field::textField(banner), Field::numberField(calledOff ? 1 : 0),
                         Field::numberField(fromCents(book.bet)), Field::numberField(fromCents(book.refunded)),
                         Field::numberField(fromCents(book.paid)), Field::numberField(fromCents(book.owed)),
                         Field::numberField(fromCents(book.raised)), Field::textField(race.stamp)});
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
    // On a shared night the race's folder reaches every desk; a desk that
    // moved the night on a moment before has recorded it already.
    if (store_.keepsRecord()) {
        // Part of the transition's one transaction: the race's row takes the
        // state, and its card, roster and money are rows already.
        store_.recordRace({race, folder_.state.bannerText, calledOff});
        return;
    }
    recordRaceHere(race, calledOff);
}

std::string NightRecord::recordRaceHere(const RaceIdentity& race, bool calledOff)
{
    store_.mirrorToFolder(folder_.state.dataDir);
    const RaceBook book = bookOfValues(valuesInFolder(folder_.state.dataDir, race), race, calledOff, !calledOff);
    const std::string finalFolder = freeFolderName(
        folder_.state.dataDir + racePrefix(race.number) +
        (folderSafe(folder_.state.bannerText).empty() ? "" : " - " + folderSafe(folder_.state.bannerText)));
    const std::string building = finalFolder + ".new";
    folder_.passStep("record");
    {
        removeBuildingFolders(folder_.state.dataDir);
        createDirectory(building);
        for (const char* name : RecordedFiles)
            if (fileExists(folder_.file(name))) copyFile(folder_.file(name), building + "/" + name);
        appendToFile(building + "/" + SummaryFile, summaryRecord(race, folder_.state.bannerText, calledOff, book));
        // The race is in the record whole, or not at all.
        renameFile(building, finalFolder);
    }
    return finalFolder;
}

} // namespace stridemark
