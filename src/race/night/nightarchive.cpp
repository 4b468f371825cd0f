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
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.state.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string summary = entry.path().string() + "/" + SummaryFile;
        if (!entry.is_directory() || name.rfind("Race ", 0) != 0 || name.ends_with(".new") || !fileExists(summary))
            continue;
        try {
            const SummaryRecord s = readSummary(summary);
            races.push_back({s.race, s.banner, s.calledOff, entry.path().string() + "/",
                             s.calledOff ? std::nullopt : store_.recordedPayments(s.race), &store_});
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

RaceBook NightRecord::currentBook() const
{
    const RaceInProgress now = inProgress();
    // Where the store keeps the race itself, its rows are the book: a copy
    // in this desk's folder, edited or torn, changes no figure.
    store_.mirrorToFolder(folder_.state.dataDir);
    if (const std::optional<RaceValues> values = store_.valuesOfRace(now.race))
        return bookOfValues(*values, now.race, false, now.phase == Phase::Official);
    return bookOfRace(folder_.state.dataDir, now.race, false, now.phase == Phase::Official);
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
    std::vector<std::string> made;
    folder_.sharing(made, [&](bool broughtIn) {
        if (broughtIn && !recordFolderOf(race).empty()) return;
        const std::string recorded = recordRaceHere(race, calledOff);
        const std::string name = recorded.substr(folder_.state.dataDir.size());
        for (const char* file : RecordedFiles)
            if (fileExists(recorded + "/" + file)) made.push_back(name + "/" + file);
        made.push_back(name + "/" + SummaryFile);
    });
}

std::string NightRecord::recordRaceHere(const RaceIdentity& race, bool calledOff)
{
    store_.mirrorToFolder(folder_.state.dataDir);
    const RaceBook book = bookOfRace(folder_.state.dataDir, race, calledOff, !calledOff);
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
        appendToFile(building + "/" + SummaryFile,
                     formatRecord({Field::numberField(race.number), Field::textField(folder_.state.bannerText),
                                   Field::numberField(calledOff ? 1 : 0), Field::numberField(fromCents(book.bet)),
                                   Field::numberField(fromCents(book.refunded)),
                                   Field::numberField(fromCents(book.paid)), Field::numberField(fromCents(book.owed)),
                                   Field::numberField(fromCents(book.raised)), Field::textField(race.stamp)}));
        // The race is in the record whole, or not at all.
        renameFile(building, finalFolder);
    }
    return finalFolder;
}

} // namespace stridemark
