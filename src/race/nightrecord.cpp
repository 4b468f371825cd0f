// The night: the race in progress and its phase, the night's record, the
// transitions from one race to the next (Next Race, a race called off,
// Initialize Files) and the night report.

#include "nightrecord.h"

#include "bettingdesk.h"
#include "ledger.h"
#include "racecard.h"
#include "raceroster.h"
#include "readers.h"
#include "settlement.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "printing/printzones.h"
#include "printing/refundlist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace stridemark {

namespace {

const char* const NightFile = "Night";
const char* const TransitionFile = "Transition";
const char* const SummaryFile = "Summary";
// On a shared night: the identity of the night the desk's folder holds.
const char* const NightIdentityFile = "Shared night";
// What the night's record keeps of a race: enough to work out its book and
// to pay its late winners from it.
const char* const RecordedFiles[] = {"Horses",   "Bettors",       "Bets",          "Results",
                                     "Payments", "Resultsbackup", "Paymentsbackup"};
const char* const SettlementFiles[] = {"Results", "Resultsbackup", "Payments", "Paymentsbackup"};
constexpr std::size_t BannerInFolderName = 40;

// The banner as part of a folder name: the operator's text never becomes a
// path of its own (no slash, no dots leading out of the folder).
std::string folderSafe(const std::string& banner)
{
    std::string safe;
    for (const char c : banner) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '-' || c == '_';
        safe += keep ? c : '_';
        if (safe.size() == BannerInFolderName) break;
    }
    while (!safe.empty() && safe.back() == ' ') safe.pop_back();
    return safe;
}

FileOp transitionOp(Transition::Kind kind)
{
    switch (kind) {
    case Transition::Kind::NextRace: return FileOp::NextRace;
    case Transition::Kind::CallOff: return FileOp::CallOff;
    case Transition::Kind::Initialize: return FileOp::Initialize;
    }
    return FileOp::Initialize;
}

std::string lastRace(int number)
{
    return "Race " + std::to_string(number) +
           " is the last race a night can hold. Initialize Files on the main "
           "menu starts a new night at race 1 (the night's record is kept).";
}

std::string racePrefix(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "Race %02d", number);
    return text;
}

// The Summary of a race in the record: number, banner, called off (1 or 0),
// the book's figures when the race was recorded, and the race's stamp.
struct SummaryRecord {
    RaceIdentity race;
    std::string banner;
    bool calledOff = false;
};

SummaryRecord readSummary(const std::string& path)
{
    RecordReader r(readWholeFile(path));
    SummaryRecord s;
    s.race.number = r.readWhole();
    if (s.race.number < 1 || s.race.number > MaxRaceNumber) throwFileError(errc::Overflow);
    s.banner = r.readText();
    s.calledOff = r.readWhole() != 0;
    for (int figure = 0; figure < 5; ++figure) r.readNumber();
    if (!r.atEnd()) s.race.stamp = r.readText();
    return s;
}

// A folder name in the data folder that nothing holds yet.
std::string freeFolderName(const std::string& path)
{
    std::string name = path;
    for (int n = 2; directoryExists(name) || fileExists(name) || directoryExists(name + ".new"); ++n)
        name = path + " (" + std::to_string(n) + ")";
    return name;
}

void removeBuildingFolders(const std::string& dataDir)
{
    // A record or a Kept folder cut off while it was made was never used.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.ends_with(".new") &&
            (name.rfind("Race ", 0) == 0 || name.rfind("Kept ", 0) == 0))
            std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace

RaceInProgress NightRecord::inProgress() const
{
    try {
        if (std::optional<RaceInProgress> night = store_.readRaceInProgress()) return *night;
    } catch (const FileError&) {
        // Rewritten beside and renamed, the file is whole or absent; a file
        // edited by hand counts from the races in the record.
    }
    RaceInProgress now;
    for (const RecordedRace& r : recordedRaces()) now.race.number = std::max(now.race.number, r.race.number + 1);
    // A folder of a race begun before races had stamps: its result, if one
    // was kept, made it official.
    const ResultsRead results = store_.readResult(MoneyStore::Copy::Main);
    if (results.result && results.result->race.stamp.empty()) now.phase = Phase::Official;
    return now;
}

void NightRecord::writeNight(const RaceInProgress& night, const std::optional<RaceInProgress>& expected)
{
    folder_.passStep(NightFile);
    store_.writeRaceInProgress(night, expected);
}

std::string NightRecord::refusal(Act act) const
{
    const RaceInProgress now = inProgress();
    const std::string race = "race " + std::to_string(now.race.number);
    const std::string closed = now.phase == Phase::Official ? "The result of " + race + " is official: "
                                                            : "The betting on " + race + " is closed (the off): ";
    const std::string unpaid = "A bettor's bets are not paid for yet: open Place a Bet and collect "
                               "the money (or clear those bets) first.";
    switch (act) {
    case Act::PlaceBet:
        if (now.phase == Phase::Betting) return {};
        return closed + "no bet is taken after the off." +
               (now.phase == Phase::Closed ? " If the off was a mistake, Reopen Betting on the main menu." : "");
    case Act::ClearPriorBet:
        if (now.phase == Phase::Betting) return {};
        return closed + "a bet cannot be cleared and refunded after the off.";
    case Act::Scratch:
        if (now.phase == Phase::Betting) return {};
        return closed + "a horse cannot be scratched now; its bets stay in the pools.";
    case Act::DeleteBettorWithBets:
        if (now.phase == Phase::Betting) return {};
        return closed + "a bettor who holds bets on it cannot be deleted until the next race.";
    case Act::CloseBetting:
        if (now.phase == Phase::Closed) return "The betting on " + race + " is closed already.";
        if (now.phase == Phase::Official) return "The result of " + race + " is official: its betting is over.";
        if (desk_.turnUnpaid()) return unpaid;
        return {};
    case Act::ReopenBetting:
        if (now.phase == Phase::Betting) return "The betting on " + race + " is open.";
        if (now.phase == Phase::Official)
            return "The result of " + race + " is official: the betting cannot be reopened.";
        return {};
    case Act::Calculate:
        if (now.phase == Phase::Betting && desk_.turnUnpaid()) return unpaid;
        return {};
    case Act::PayWinner:
        if (now.phase == Phase::Official) return settlement_.settlementProblem();
        return "No result of " + race + " is official yet: CALCULATE PAYOFF first.";
    case Act::ClearAll: {
        if (now.race.number >= MaxRaceNumber) return lastRace(now.race.number);
        const std::string problem = settlement_.settlementProblem();
        if (!problem.empty() && now.phase == Phase::Official) return problem;
        if (!settlement_.paymentsOfRace(now.race).empty())
            return "Winners of " + race +
                   " have been paid: the race can no longer be called off and its bets "
                   "refunded. Pay the other winners, then Next Race.";
        return {};
    }
    case Act::NextRace: {
        if (now.race.number >= MaxRaceNumber) return lastRace(now.race.number);
        if (now.phase != Phase::Official)
            return "No payoff has been calculated for " + race +
                   ": enter the first three and CALCULATE PAYOFF at Pay Winners first. A race that "
                   "was called "
                   "off is refunded with Clear/Refund All Bets.";
        if (desk_.turnUnpaid()) return unpaid;
        if (std::string problem = settlement_.settlementProblem(); !problem.empty()) return problem;
        const RaceBook book = currentBook();
        if (!book.problem.empty()) return "The book of " + race + " cannot be made: " + book.problem;
        // Money nobody won is accounted nowhere; a race with no money on it
        // (no bets, or all refunded) has nothing to account and may go.
        if (book.noWinners && book.held != 0)
            return "Nobody backed the first three of " + race +
                   " (no winners): the money cannot be paid out. Call the race off with "
                   "Clear/Refund All Bets, "
                   "which refunds every bet.";
        return {};
    }
    }
    return {};
}

std::string NightRecord::closeBetting()
{
    const RaceInProgress now = inProgress();
    if (std::string refused = refusal(Act::CloseBetting); !refused.empty()) return refused;
    try {
        during(FileOp::CloseBetting, [&] { writeNight({now.race, Phase::Closed}, now); });
    } catch (const RaceOvertaken& e) {
        return e.description;
    }
    folder_.notify(&RaceListener::phaseChanged);
    return {};
}

std::string NightRecord::reopenBetting()
{
    // Reopened only from the off this desk read: never over a result made
    // official at another desk in the meantime.
    const RaceInProgress now = inProgress();
    if (std::string refused = refusal(Act::ReopenBetting); !refused.empty()) return refused;
    try {
        during(FileOp::ReopenBetting, [&] { writeNight({now.race, Phase::Betting}, now); });
    } catch (const RaceOvertaken& e) {
        return e.description;
    }
    folder_.notify(&RaceListener::phaseChanged);
    return {};
}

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
                             s.calledOff ? std::nullopt : store_.recordedPayments(s.race)});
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
    store_.mirrorToFolder(folder_.state.dataDir);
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

void NightRecord::beginTransition(Transition t)
{
    // A failure is titled by the operation the operator chose.
    during(transitionOp(t.kind), [&] {
        folder_.passStep("intent");
        folder_.files.writeSmallFile(folder_.file(TransitionFile), transitionRecord(t));
        runTransition(t);
    });
}

void NightRecord::runTransition(const Transition& t)
{
    // The Night file is the transition's last step: once it names the new
    // race, every step before it is done, and the bet files now hold the new
    // race's bets, which must never be emptied for the old one.
    // On a shared night the steps are one transaction of the database: the
    // race's folder in the record, its result and payments kept as
    // recorded, the new race; the other desks see all of it or none.
    folder_.sharing({}, [&](bool) {
        const RaceIdentity now = inProgress().race;
        // Another desk moved the night on first: nothing is left to do here.
        if (folder_.shared && t.kind != Transition::Kind::Initialize && !(now == t.from) && !(now == t.to)) return;
        const bool done = !(t.to == t.from) && now == t.to;
        if (!done) runSteps(t);
    });
    folder_.passStep("done");
    if (fileExists(folder_.file(TransitionFile))) deleteFileSynced(folder_.file(TransitionFile));
    settlement_.resetResults();
    folder_.notify(&RaceListener::phaseChanged);
}

void NightRecord::runSteps(const Transition& t)
{
    switch (t.kind) {
    case Transition::Kind::NextRace:
    case Transition::Kind::CallOff: {
        const bool calledOff = t.kind == Transition::Kind::CallOff;
        if (recordFolderOf(t.from).empty()) recordRace(t.from, calledOff);
        folder_.passStep("bets");
        if (calledOff)
            ledger_.deleteBetFiles();
        else
            ledger_.emptyBetFiles();
        folder_.passStep("turn");
        desk_.endTurnFile();
        store_.removeSettlement();
        break;
    }
    case Transition::Kind::Initialize: runInitialize(t); break;
    }
    if (const RaceInProgress now = inProgress(); !(now.race == t.to)) writeNight({t.to, Phase::Betting}, now);
}

std::string NightRecord::finishInterrupted()
{
    std::optional<Transition> t;
    try {
        t = readTransitionFile(folder_.file(TransitionFile));
    } catch (const FileError&) {
        return {};
    }
    if (!t) {
        forgetUnreadableTransition();
        return {};
    }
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

void NightRecord::forgetUnreadableTransition()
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

NextRacePlan NightRecord::planNextRace()
{
    NextRacePlan plan;
    plan.refusal = refusal(Act::NextRace);
    if (!plan.refusal.empty()) return plan;
    for (const OwedWinner& w : currentBook().owedWinners) plan.unpaid.push_back({w.name, static_cast<float>(w.amount)});
    return plan;
}

void NightRecord::commitNextRace()
{
    if (const std::string refused = refusal(Act::NextRace); !refused.empty()) throw FileError(0, refused);
    const RaceIdentity from = inProgress().race;
    beginTransition(Transition::between(Transition::Kind::NextRace, from, {from.number + 1, newRaceStamp()}));
}

Document NightRecord::nightReport() const
{
    const auto money = [this](long long cents) { return folder_.currency(fromCents(cents)); };
    Document lines{"NIGHT REPORT  " + folder_.state.bannerText, " ",
                   zoneLine({"RACE", "BET", "REFUNDED", "PAID", "OWED", "RAISED"}), " "};
    RaceBook total;
    auto add = [&](const RaceBook& b, const std::string& title) {
        lines.push_back(title);
        lines.push_back(
            zoneLine({" ", money(b.bet), money(b.refunded), money(b.paid), money(b.owed), money(b.raised)}));
        for (const OwedWinner& w : b.owedWinners)
            lines.push_back("   still owed: " + w.name + "  " + money(toCents(w.amount)));
        if (!b.problem.empty()) lines.push_back("   " + b.problem);
        if (const std::string wrong = b.discrepancy(); !wrong.empty()) lines.push_back("   " + wrong);
        total.bet += b.bet;
        total.refunded += b.refunded;
        total.held += b.held;
        total.paid += b.paid;
        total.owed += b.owed;
        total.raised += b.raised;
    };
    for (const RecordedRace& r : recordedRaces())
        add(r.book(), std::to_string(r.race.number) + ". " + r.banner + (r.calledOff ? " (called off, refunded)" : ""));
    const RaceInProgress now = inProgress();
    const RaceBook current = currentBook();
    add(current, std::to_string(now.race.number) + ". " + folder_.state.bannerText + " (in progress)");
    if (current.held != 0) lines.push_back("   on bets not yet settled: " + money(current.held));
    lines.push_back(" ");
    lines.push_back(zoneLine(
        {"TOTAL", money(total.bet), money(total.refunded), money(total.paid), money(total.owed), money(total.raised)}));
    if (total.held != 0) lines.push_back("NOT YET SETTLED " + money(total.held));
    lines.push_back(" ");
    lines.push_back("RAISED TONIGHT " + money(total.raised));
    return lines;
}

NightRecord::FolderContents NightRecord::folderContents()
{
    FolderContents c;
    c.raceNumber = raceNumber();
    const FileRead<HorseRow> card = readCard(folder_.file("Horses"), FileOp::CardRead);
    for (const HorseRow& h : card.records)
        if (h.name.find_first_not_of(' ') != std::string::npos) ++c.horses;
    c.bettors = static_cast<int>(readRoster(folder_.file("Bettors"), FileOp::RosterRead).records.size());
    const FileRead<BetRecord> ledger = readLedger(folder_.file("Bets"));
    c.bets = static_cast<int>(ledger.records.size());
    for (const BetRecord& b : ledger.records) c.money += b.amount;
    c.recordedRaces = static_cast<int>(recordedRaces().size());
    return c;
}

std::string NightRecord::keepBeforeClearing(const FilesToClear& clear)
{
    const bool filesToKeep =
        (clear.horses && fileHoldsRecords(folder_.file("Horses"))) ||
        (clear.bettors && fileHoldsRecords(folder_.file("Bettors"))) ||
        ((clear.bets || clear.night) && (fileHoldsRecords(folder_.file("Bets")) ||
                                         fileExists(folder_.file("Results")) || fileExists(folder_.file("Payments"))));
    const bool racesToKeep = clear.night && !recordedRaces().empty();
    if (!filesToKeep && !racesToKeep) return {};
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "Kept %Y-%m-%d %H.%M.%S", &local);
    const std::string kept = freeFolderName(folder_.state.dataDir + stamp);
    const std::string building = kept + ".new";
    // Made whole beside, then renamed: on a full disk nothing is cleared,
    // and no half copy is taken for the kept one.
    folder_.passStep("kept");
    try {
        createDirectory(building);
        for (const char* name : {"Init", "Horses", "Horsesbackup", "Bettors", "Bettorsbackup", "Bets", "Betsbackup",
                                 "Results", "Resultsbackup", "Payments", "Paymentsbackup", NightFile})
            if (fileExists(folder_.file(name))) copyFile(folder_.file(name), building + "/" + name);
        renameFile(building, kept);
    } catch (const FileError&) {
        std::error_code ec;
        std::filesystem::remove_all(building, ec);
        throw;
    }
    return kept.substr(folder_.state.dataDir.size());
}

void NightRecord::initializeFiles(const FilesToClear& clear)
{
    during(FileOp::Initialize, [&] {
        finishInterrupted();
        const RaceInProgress now = inProgress();
        Transition t = Transition::between(Transition::Kind::Initialize, now.race, now.race);
        t.clearHorses = clear.horses;
        t.clearBettors = clear.bettors;
        t.clearBets = clear.bets;
        t.clearNight = clear.night;
        if (clear.bets || clear.night) t.to = {clear.night ? 1 : now.race.number, newRaceStamp()};
        t.kept = keepBeforeClearing(clear);
        beginTransition(t);
    });
}

void NightRecord::runInitialize(const Transition& t)
{
    folder_.passStep("Init");
    folder_.files.close(InitChannel);
    folder_.writeInit();
    auto empty = [this](int channel, const char* name) {
        folder_.passStep(name);
        folder_.files.close(channel);
        folder_.files.openOutput(channel, folder_.file(name));
        folder_.files.close(channel);
    };
    if (t.clearNight && !t.kept.empty()) {
        // The night's record moves whole into the kept folder: nothing of it
        // is destroyed, and the next race is race 1 of a new night.
        for (const RecordedRace& r : recordedRaces()) {
            folder_.passStep("record moved");
            std::string folder = r.folder;
            folder.pop_back();
            const std::string name = folder.substr(folder.find_last_of('/') + 1);
            const std::string kept = t.kept + "/" + name;
            // On a shared night the other desks' copies move with it.
            std::vector<std::string> moved;
            std::error_code ec;
            for (const auto& file : std::filesystem::directory_iterator(folder, ec)) {
                moved.push_back(name + "/" + file.path().filename().string());
                moved.push_back(kept + "/" + file.path().filename().string());
            }
            folder_.sharing(moved, [&](bool) {
                // Moved already by a run cut off before the other desks were
                // told, and brought back from them since: it is kept.
                if (directoryExists(folder_.state.dataDir + kept))
                    std::filesystem::remove_all(folder, ec);
                else
                    renameFile(folder, folder_.state.dataDir + kept);
            });
        }
    }
    if (t.clearHorses) {
        empty(WorkChannel, "Horses");
        empty(WorkChannel, "Horsesbackup");
        // A new race's card: the blank rows, ready for the race card screen.
        std::vector<HorseRow> card;
        for (int post = 1; post <= PostCount; ++post) card.push_back(blankCardRow(post));
        card_.writeCardFile("Horses", FileOp::HorsesWrite, card, false);
        for (int post = 1; post <= PostCount; ++post) folder_.state.horseTable(post) = card[post - 1];
        folder_.notify(&RaceListener::cardChanged);
    }
    if (t.clearBettors) {
        empty(WorkChannel, "Bettors");
        empty(WorkChannel, "Bettorsbackup");
        folder_.state.clearBettorList();
        folder_.state.bettorCount = 1;
        folder_.notify(&RaceListener::rosterChanged);
    }
    if (t.clearBets) {
        empty(BetsChannel, "Bets");
        empty(BackupChannel, "Betsbackup");
        folder_.files.openAppend(BackupChannel, folder_.file("Betsbackup"));
        desk_.endTurnFile();
        ledger_.clearInMemory();
    }
    if (t.clearBets || t.clearNight) store_.removeSettlement();
}

ClearAllPlan NightRecord::planClearAll()
{
    ClearAllPlan plan;
    if (plan.refusal = refusal(Act::ClearAll); !plan.refusal.empty()) return plan;
    roster_.load(FileOp::RosterRead, RaceRoster::MissingRoster::Empty);
    ledger_.mendBetFiles();
    // The race's bets as the store holds them now, never a copy a desk read
    // before (another desk may have sold since).
    const RaceIdentity race = inProgress().race;
    folder_.ledgerRace = race;
    FileRead<BetRecord> read = store_.readBetsOf(race);
    if (read.missing) {
        // No Bets file: both bet files start afresh and there is nothing to clear.
        during(FileOp::BetsOpen, [&] { createBetFiles(folder_.state, folder_.files); });
        read.failure.reset();
    }
    if (read.failure) throw *read.failure;
    during(FileOp::BetsRead, [&] { fillLedger(folder_.state, read.records); });
    folder_.notify(&RaceListener::moneyChanged);
    plan.alreadyCleared = folder_.state.betLedger(1).amount == 0;
    clearAllPlanned_ = {race, read.records.size()};
    if (plan.alreadyCleared) return plan;
    double total = 0;
    for (const BetRecord& bet : read.records) total += bet.amount;
    plan.document = ledger_.refundDocument("RACE " + std::to_string(raceNumber()) + "  REFUND BETS ", 0);
    for (const std::string& line : refundTotalLines(total, folder_.currency)) plan.document.push_back(line);
    return plan;
}

Committed NightRecord::commitClearAll()
{
    // A race called off is kept in the night's record as refunded before
    // its bets go, and the next race begins.
    if (const std::string refused = refusal(Act::ClearAll); !refused.empty()) throw FileError(0, refused);
    const RaceIdentity from = inProgress().race;
    // The refund list shown must be every bet refunded: on a shared night
    // another desk may have sold since it was made.
    if (folder_.shared && (!(clearAllPlanned_.race == from) ||
                           store_.readBetsOf(from).records.size() != clearAllPlanned_.records))
        throw RaceOvertaken("Bets of race " + std::to_string(from.number) +
                            " were placed or refunded at another desk since the refund list was made: nothing was "
                            "refunded. Close the betting at every desk, then Clear/Refund All Bets again.");
    beginTransition(Transition::between(Transition::Kind::CallOff, from, {from.number + 1, newRaceStamp()}));
    return {};
}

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
        const bool deskOwn = name == "Init" || name == "Stridemark.lock" || name == "Board" ||
                             name.ends_with(".pdf") || name.rfind("Kept ", 0) == 0;
        if (deskOwn) continue;
        night.push_back(entry.path());
        const bool card = name.rfind("Horses", 0) == 0 || name.rfind("Bettors", 0) == 0 || name == "Scratched";
        if (!card && !((name == "Bets" || name == "Betsbackup") && !fileHoldsRecords(entry.path().string())))
            money = true;
    }
    if (money && !night.empty()) {
        const std::string kept = freeFolderName(folder_.state.dataDir + "Kept from another night");
        createDirectory(kept);
        for (const std::filesystem::path& path : night) renameFile(path.string(), kept + "/" + path.filename().string());
        told.push_back("This desk's folder held the files of another night (" + std::to_string(night.size()) +
                       " files and folders). They are kept in " + kept +
                       " and nothing of them reaches the hall's server: this desk shows the server's night.");
    }
    folder_.files.writeSmallFile(mark, identity);
}

std::vector<std::string> NightRecord::recoverNight()
{
    std::vector<std::string> told;
    removeBuildingFolders(folder_.state.dataDir);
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
    const ResultsRead results = store_.readResult(MoneyStore::Copy::Main);
    if (rewrite && !store_.holdsSettlement()) now.race.stamp = newRaceStamp();
    // Without a Night file, a result kept for the race that follows the
    // record is that race's: its identity is taken from the result.
    if (rewrite && results.result && results.result->race.number == now.race.number &&
        recordFolderOf(results.result->race).empty())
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

} // namespace stridemark
