// The night: races kept in the night's record, Next Race and the night report.

#include "race.h"

#include "ledger.h"
#include "readers.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "printing/printzones.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace stridemark {

namespace {

// Holds one number, that of the race in progress. recordRace moves it on, and a folder without the
// file is at race 1.
const char* const NightFile = "Night";
const char* const SummaryFile = "Summary";
// Copied into a race's folder when it is recorded. The backups are left out, and a file that does
// not exist is skipped.
const char* const RecordedFiles[] = {"Horses", "Bettors", "Bets", "Results", "Payments"};
constexpr std::size_t BannerInFolderName = 40;

// The banner as part of a folder name: the operator's text never becomes a
// path of its own (no slash, no dots leading out of the folder).
std::string folderSafe(const std::string& banner)
{
    std::string safe;
    for (const char c : banner) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '-' || c == '_';
        // Each byte outside the kept set becomes one underscore: "Derby 5/7" gives "Derby 5_7",
        // and a letter stored as two bytes gives two underscores.
        safe += keep ? c : '_';
        if (safe.size() == BannerInFolderName) break;
    }
    while (!safe.empty() && safe.back() == ' ') safe.pop_back();
    // Empty for a banner that is empty or all spaces; recordRace then leaves out the " - " as
    // well.
    return safe;
}

// Pads to two digits, so 7 gives "Race 07". Folders are looked up by this prefix alone, because
// the banner after it can change.
std::string racePrefix(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "Race %02d", number);
    return text;
}

// The fields have no names in the file: they must be read in the order in which recordRace writes
// them. night() skips a race whose summary throws a FileError here.
RaceSummary readSummary(const std::string& path)
{
    RecordReader r(readWholeFile(path));
    RaceSummary s;
    s.number = r.readWhole();
    s.banner = r.readText();
    s.refunded = r.readWhole() != 0;
    s.bet = r.readNumber();
    s.returned = r.readNumber();
    s.paid = r.readNumber();
    s.owed = r.readNumber();
    s.house = r.readNumber();
    return s;
}

} // namespace

int Race::raceNumber() const
{
    if (!fileExists(file(NightFile))) return 1;
    try {
        RecordReader r(readWholeFile(file(NightFile)));
        // A zero or negative number in the file counts as race 1.
        return std::max(1, r.readWhole());
    } catch (const FileError&) {
        // Rewritten beside and renamed, the file is whole or absent; a file
        // edited by hand counts from the races in the record.
        int highest = 0;
        // With races 1 to 3 in the record this gives 4; with none it gives 1.
        for (const RaceSummary& s : night()) highest = std::max(highest, s.number);
        return highest + 1;
    }
}

// Returns the folder's path ending in '/', so a file name can be added directly, or an empty
// string when the race is not recorded. A folder counts only when it holds a Summary and has lost
// its ".new" ending.
std::string Race::recordFolder(int number) const
{
    const std::string prefix = racePrefix(number);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(state_.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.rfind(prefix, 0) == 0 && !name.ends_with(".new") &&
            fileExists(entry.path().string() + "/" + SummaryFile))
            return entry.path().string() + "/";
    }
    return {};
}

// Works the figures out afresh from the files. It is not a pure read: once a result is kept, it
// loads the card and the roster into state_, which calculatePayoffs works from.
RaceSummary Race::currentSummary()
{
    RaceSummary s;
    s.number = raceNumber();
    s.banner = state_.bannerText;
    const FileRead<BetRecord> ledger = readLedger(file("Bets"));
    // Refunds are stored as negative bets and summed apart: records of 20, 10 and -10 give 30 bet
    // and 10 returned.
    for (const BetRecord& bet : ledger.records) (bet.amount > 0 ? s.bet : s.returned) += std::abs(bet.amount);
    const std::optional<PayoffInput> kept = keptResult();
    // Without a full result, or with a ledger that did not read whole, only the bet and returned
    // sums are filled in; paid, owed and house stay 0.
    if (!kept || !finishersEntered(*kept) || ledger.failure) return s;
    try {
        loadCard(FileOp::HorsesRead);
        loadRoster(FileOp::BettorsRead, MissingRoster::Empty);
        const PayoffResult payoff = calculatePayoffs(*kept, state_, ledger.records);
        s.house = payoff.houseAmount;
        const std::vector<Payment> paid = readPayments();
        for (const Payment& p : paid) s.paid += p.amount;
        for (const WinningStakesRow& row : payoff.winningStakes) {
            if (!isWinningBettor(row)) continue;
            // Payments are matched by bettor number, not by amount: one payment record takes the
            // bettor's whole payoff out of what is owed.
            const bool isPaid = std::any_of(paid.begin(), paid.end(),
                                            [&](const Payment& p) { return p.bettor == static_cast<int>(row.bettor); });
            if (!isPaid) s.owed += bettorPayoff(row, payoff.rates);
        }
    } catch (const FileError&) {
        // The money taken stands; the settlement's figures stay 0 until the
        // results screen can work them out (it reports what stops it).
    }
    return s;
}

void Race::recordRace(bool refunded)
{
    const int number = raceNumber();
    // Must come before the bet files are emptied, since every figure is worked out from them.
    RaceSummary s = currentSummary();
    if (refunded) {
        s.refunded = true;
        // A race called off gives all its money back: with 30 bet and 10 already returned, 30 is
        // recorded as returned and nothing as paid, owed or raised.
        s.returned = s.bet;
        s.paid = s.owed = s.house = 0;
    }
    const std::string finalFolder = state_.dataDir + racePrefix(number) +
                                    (folderSafe(s.banner).empty() ? "" : " - " + folderSafe(s.banner));
    // Every reader of the record passes over names ending in ".new", so a folder still being
    // filled is not taken for a recorded race.
    const std::string building = finalFolder + ".new";
    during(FileOp::Initialize, [&] {
        // What a Next Race cut off half-way left of this race's record goes
        // (the banner may have changed since); it was never the record.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(state_.dataDir, ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory() && name.rfind(racePrefix(number), 0) == 0 && name.ends_with(".new"))
                std::filesystem::remove_all(entry.path(), ec);
        }
        createDirectory(building);
        for (const char* name : RecordedFiles)
            if (fileExists(file(name))) copyFile(file(name), building + "/" + name);
        appendToFile(building + "/" + SummaryFile,
                     formatRecord({Field::numberField(number), Field::textField(s.banner),
                                   Field::numberField(s.refunded ? 1 : 0), Field::numberField(s.bet),
                                   Field::numberField(s.returned), Field::numberField(s.paid),
                                   Field::numberField(s.owed), Field::numberField(s.house)}));
        // The race is in the record whole, or not at all.
        renameFile(building, finalFolder);
    });
    // Moved on only after the rename. A stop between the two leaves a record for the number still
    // in Night, which is how finishRecordedRace recognises it.
    rewriteFile(NightFile, FileOp::Initialize, {{Field::numberField(number + 1)}});
    raisedBefore_ += s.house;
}

void Race::finishRecordedRace()
{
    // The last race recorded whose bets are still the current ones: its
    // Next Race (or refund) was cut off before the bet files were emptied.
    int number = raceNumber();
    // A record under the current number means Night was not moved on. If Night says 3 and race 3
    // is recorded, Night becomes 4 and race 3 is the one compared below.
    if (!recordFolder(number).empty()) {
        rewriteFile(NightFile, FileOp::Initialize, {{Field::numberField(number + 1)}});
        ++number;
    }
    const std::string last = recordFolder(number - 1);
    if (last.empty() || !fileExists(file("Bets")) || !fileExists(last + "Bets")) return;
    const std::string bets = readWholeFile(file("Bets"));
    // Bets is emptied only when it matches the recorded copy byte for byte. A single bet written
    // since makes them differ, and the file is then left alone.
    if (bets.empty() || bets != readWholeFile(last + "Bets")) return;
    emptyBetFiles();
}

// Decides whether the race may end and who is still owed; commitNextRace does the recording and
// emptying. Unpaid winners do not refuse the plan, they are only listed in it.
NextRacePlan Race::planNextRace()
{
    NextRacePlan plan;
    const std::optional<PayoffInput> kept = keptResult();
    if (!kept || !finishersEntered(*kept)) {
        plan.refusal = "No payoff has been calculated for race " + std::to_string(raceNumber()) +
                       ": enter the first three and CALCULATE PAYOFF at Pay Winners first. A race that was called "
                       "off is refunded with Clear/Refund All Bets.";
        return plan;
    }
    if (fileExists(file("Turn")) && !readWholeFile(file("Turn")).empty()) {
        plan.refusal = "A bettor's bets are not paid for yet: open Place a Bet and collect the money first.";
        return plan;
    }
    loadCard(FileOp::HorsesRead);
    loadRoster(FileOp::BettorsRead, MissingRoster::Empty);
    const FileRead<BetRecord> ledger = readLedger(file("Bets"));
    // A missing Bets file is taken as a race without bets; any other failure stops the plan, since
    // payoffs from part of the ledger would be wrong.
    if (ledger.failure && !ledger.missing) throw *ledger.failure;
    const PayoffResult payoff = during(FileOp::BetsOpen, [&] { return calculatePayoffs(*kept, state_, ledger.records); });
    const std::vector<Payment> paid = readPayments();
    for (const BettorRow& b : state_.bettorList) {
        // Empty, deleted and out-of-range rows are passed over before the number is used as an
        // index into the winning stakes.
        if (b.number <= 0 || b.number == DeletedBettor || b.number > MaxBettors) continue;
        const WinningStakesRow& row = payoff.winningStakes(b.number);
        if (!isWinningBettor(row)) continue;
        if (std::none_of(paid.begin(), paid.end(), [&](const Payment& p) { return p.bettor == b.number; }))
            plan.unpaid.push_back({b.name, bettorPayoff(row, payoff.rates)});
    }
    return plan;
}

// The order matters: recordRace copies the results, bets and payments that the next two steps
// clear. If it throws, nothing has been cleared.
void Race::commitNextRace()
{
    recordRace(false);
    resetResults();
    emptyBetFiles();
}

void Race::emptyBetFiles()
{
    // Both bet files emptied for the next race, the backup held open again;
    // the race's payments end with its bets.
    during(FileOp::Initialize, [&] {
        // Both channels are let go first, because BetsChannel is then used to empty each file in
        // turn.
        files_.close(BetsChannel);
        files_.close(BackupChannel);
        for (const char* name : {"Bets", "Betsbackup"}) {
            files_.openOutput(BetsChannel, file(name));
            files_.close(BetsChannel);
        }
        files_.openAppend(BackupChannel, file("Betsbackup"));
    });
    endPayments();
    state_.clearLedger();
    state_.clearHorseTotals();
    // The count is one past the last bet, so 1 means no bets.
    state_.betCount = 1;
    ComputeOdds(state_);
    // Told last, so that listeners find the ledger, the totals and the odds already reset.
    notify(&RaceListener::moneyChanged);
}

std::vector<RaceSummary> Race::night() const
{
    std::vector<RaceSummary> races;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(state_.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string summary = entry.path().string() + "/" + SummaryFile;
        if (!entry.is_directory() || name.rfind("Race ", 0) != 0 || name.ends_with(".new") || !fileExists(summary))
            continue;
        try {
            races.push_back(readSummary(summary));
        } catch (const FileError&) {
            // A summary damaged by hand: the race's files are still in its folder.
        }
    }
    // A directory is listed in no fixed order. The number sorted on comes from the summary, not
    // from the folder's name.
    std::sort(races.begin(), races.end(), [](const RaceSummary& a, const RaceSummary& b) { return a.number < b.number; });
    return races;
}

Document Race::nightReport()
{
    std::vector<RaceSummary> races = night();
    // The current race goes in last, after the sorted ones; the loop below knows it by that
    // position.
    races.push_back(currentSummary());
    const auto money = [this](double v) { return currency_(v); };
    Document lines{"NIGHT REPORT  " + state_.bannerText, " ",
                   zoneLine({"RACE", "BET", "REFUNDED", "PAID", "OWED", "RAISED"}), " "};
    RaceSummary total;
    for (std::size_t i = 0; i < races.size(); ++i) {
        const RaceSummary& r = races[i];
        const bool inProgress = i + 1 == races.size();
        lines.push_back(std::to_string(r.number) + ". " + r.banner +
                        (r.refunded ? " (called off, refunded)" : inProgress ? " (in progress)" : ""));
        lines.push_back(zoneLine({" ", money(r.bet), money(r.returned), money(r.paid), money(r.owed), money(r.house)}));
        total.bet += r.bet;
        total.returned += r.returned;
        total.paid += r.paid;
        total.owed += r.owed;
        total.house += r.house;
    }
    lines.push_back(" ");
    lines.push_back(zoneLine({"TOTAL", money(total.bet), money(total.returned), money(total.paid), money(total.owed),
                              money(total.house)}));
    lines.push_back(" ");
    // Includes the race in progress, which adds 0 until its result can be worked out: 12 and 8
    // from recorded races give 20.
    lines.push_back("RAISED TONIGHT " + money(total.house));
    return lines;
}

} // namespace stridemark

namespace stridemark {

// Counts straight from the files without loading them into state_. The reads' failure fields are
// not looked at, so a file read in part counts the records it gave.
Race::FolderContents Race::folderContents()
{
    FolderContents c;
    c.raceNumber = raceNumber();
    const FileRead<HorseRow> card = readCard(file("Horses"), FileOp::CardRead);
    // A horse row whose name is empty or only spaces is not counted.
    for (const HorseRow& h : card.records)
        if (h.name.find_first_not_of(' ') != std::string::npos) ++c.horses;
    c.bettors = static_cast<int>(readRoster(file("Bettors"), FileOp::RosterRead).records.size());
    const FileRead<BetRecord> ledger = readLedger(file("Bets"));
    c.bets = static_cast<int>(ledger.records.size());
    // Refunds are negative, so this is the net money held: 20 and -5 give 15.
    for (const BetRecord& b : ledger.records) c.money += b.amount;
    c.recordedRaces = static_cast<int>(night().size());
    return c;
}

void Race::keepBeforeClearing(const FilesToClear& clear)
{
    const bool filesToKeep = (clear.horses && fileHoldsRecords(file("Horses"))) ||
                             (clear.bettors && fileHoldsRecords(file("Bettors"))) ||
                             (clear.bets && fileHoldsRecords(file("Bets")));
    const std::vector<RaceSummary> races = clear.night ? night() : std::vector<RaceSummary>{};
    // Nothing is kept, and no folder made, when the files chosen for clearing hold no records and
    // no recorded race is to go.
    if (!filesToKeep && races.empty()) return;
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "Kept %Y-%m-%d %H.%M.%S", &local);
    const std::string kept = keptAsidePath(state_.dataDir + stamp, "");
    createDirectory(kept);
    // Once anything is kept, the whole set is copied, not just the files chosen for clearing, so
    // the folder shows the race as it stood. The originals stay in place.
    for (const char* name : {"Init", "Horses", "Horsesbackup", "Bettors", "Bettorsbackup", "Bets", "Betsbackup",
                             "Results", "Payments", NightFile})
        if (fileExists(file(name))) copyFile(file(name), kept + "/" + name);
    if (!clear.night) return;
    // The night's record moves whole into the kept folder: nothing of it is
    // destroyed, and the next race is race 1 of a new night.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(state_.dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        // Folders ending in ".new" move too, so no half-built record stays behind for the new
        // night.
        if (entry.is_directory() && name.rfind("Race ", 0) == 0) renameFile(entry.path().string(), kept + "/" + name);
    }
    // Already copied into the kept folder above. Without it raceNumber returns 1.
    if (fileExists(file(NightFile))) deleteFile(file(NightFile));
}

} // namespace stridemark
