// The roster: reading it, adding, clearing, saving and deleting a bettor.

#include "raceroster.h"

#include "ledger.h"
#include "race/night/nightrecord.h"
#include "readers.h"
#include "roster.h"

#include "core/datafiles.h"
#include "printing/refundlist.h"

#include <cctype>

namespace stridemark {

namespace {
// The roster's files, shared by the desks of a shared night.
const std::vector<std::string> RosterFiles{"Bettors", "Bettorsbackup"};
} // namespace

void RaceRoster::load(FileOp op, MissingRoster missing)
{
    const FileRead<BettorRow> read = readRoster(folder_.file("Bettors"), op);
    if (read.missing && missing == MissingRoster::Fail) throw *read.failure;
    if (read.missing && missing == MissingRoster::Create) {
        during(op, [&] {
            folder_.files.close(WorkChannel);
            folder_.files.openOutput(WorkChannel, folder_.file("Bettors"));
            folder_.files.close(WorkChannel);
        });
    }
    folder_.state.clearBettorList();
    folder_.state.bettorCount = 1;
    for (const BettorRow& row : read.records) {
        folder_.state.bettorList(folder_.state.bettorCount) = row;
        ++folder_.state.bettorCount;
    }
    folder_.notify(&RaceListener::rosterChanged);
    if (read.failure && !read.missing) throw *read.failure;
}

void RaceRoster::openRoster()
{
    rosterFromDamagedFile_ = false;
    toldBackupKept_ = false;
    const bool existed = fileExists(folder_.file("Bettors"));
    try {
        load(FileOp::RosterRead, MissingRoster::Create);
        // Clearing the roster removes Bettors, and Initialize empties both
        // files: an empty Bettors beside a backup with names has lost them.
        if (existed && !fileHoldsRecords(folder_.file("Bettors")) && fileHoldsRecords(folder_.file("Bettorsbackup")))
            throwFileError(errc::InputPastEnd);
    } catch (const FileError&) {
        if (!existed) throw;
        // Only a file that is there can stop part-way. Keep it, and keep the
        // backup that can bring the roster back from being overwritten by
        // the part that could be read.
        rosterFromDamagedFile_ = true;
        unsaved_ = true; // leaving writes what could be read over the damaged file
        folder_.keepDamaged("Bettors", FileOp::BettorsWrite);
        folder_.notices.push_back("The Bettors file could not be read whole; the names after the damage are not shown. "
                                  "The damaged file is kept as Bettors.damaged in the data folder. When you leave this "
                                  "screen only Bettors is saved: Bettorsbackup is left as it was, so Use Backup Files "
                                  "on the main menu can still bring back the roster from it.");
        throw;
    }
}

int RaceRoster::findBettor(const std::string& name) const
{
    return findBettorRow(folder_.state, name);
}

AddedBettor RaceRoster::addBettor(const std::string& name)
{
    AddedBettor added;
    // On a shared night another desk may have added a bettor a moment ago:
    // the number is given from the roster as it is now.
    folder_.sharing(RosterFiles, [&](bool broughtIn) {
        if (broughtIn) load(FileOp::RosterRead, MissingRoster::Create);
        added = addBettorNow(name);
    });
    if (added.added) folder_.notify(&RaceListener::rosterChanged);
    return added;
}

AddedBettor RaceRoster::addBettorNow(const std::string& name)
{
    // Bettors are found by name everywhere, so a name must be there and be new.
    if (name.empty()) return {false, "Enter a bettor name first"};
    // "brown-ann" and "BROWN-ANN" are one guest: names are compared ignoring
    // case, and kept as typed.
    const auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    for (const BettorRow& row : folder_.state.bettorList)
        if (row.number != 0 && row.number != DeletedBettor && upper(row.name) == upper(name))
            return {false, row.name + " is already on the roster - enter a different name"};
    const int number = newBettorNumber(folder_.state, ledger_.bettorNumbersInBets());
    if (number == 0)
        return {false, "The roster is full: it holds " + std::to_string(MaxBettors) + " bettors, the most it can"};
    const int row = folder_.state.bettorCount;
    folder_.state.bettorList(row) = {number, name};
    ++folder_.state.bettorCount;
    // On disk as it is added: the roster is never only in memory.
    try {
        saveRoster();
    } catch (const FileError&) {
        folder_.state.bettorList(row) = {};
        --folder_.state.bettorCount;
        throw;
    }
    return {true, name + " added, number " + std::to_string(number)};
}

void RaceRoster::clearRoster()
{
    during(FileOp::BettorsWrite, [&] {
        folder_.files.close(WorkChannel);
        deleteFile(folder_.file("Bettors"));
    });
    folder_.state.clearBettorList();
    folder_.state.bettorCount = 1;
    unsaved_ = true; // both files empty, as leaving the screen writes them
    folder_.notify(&RaceListener::rosterChanged);
}

void RaceRoster::writeRosterFile(const char* name, FileOp op)
{
    std::vector<std::vector<Field>> records;
    for (const BettorRow& row : folder_.state.bettorList) {
        if (row.number == DeletedBettor) continue;
        if (row.number == 0) break;
        records.push_back(bettorRecordFields(row));
    }
    folder_.rewriteFile(name, op, records);
}

void RaceRoster::saveRoster()
{
    folder_.sharing(RosterFiles, [&](bool broughtIn) {
        // Another desk's roster came in: ours holds nothing it does not,
        // unless a save of ours failed before.
        if (broughtIn && !unsaved_) {
            load(FileOp::RosterRead, MissingRoster::Create);
            return;
        }
        saveRosterNow();
    });
}

void RaceRoster::saveRosterNow()
{
    unsaved_ = true;
    writeRosterFile("Bettors", FileOp::BettorsWrite);
    if (rosterFromDamagedFile_) {
        if (!toldBackupKept_)
            folder_.notices.push_back("Bettors was saved. Bettorsbackup was left as it was, because the roster came "
                                      "from a damaged Bettors file (kept as Bettors.damaged).");
        toldBackupKept_ = true;
        unsaved_ = false;
        return;
    }
    unsaved_ = false; // Bettors holds it: a failed backup is told, and caught up at the next save
    writeRosterFile("Bettorsbackup", FileOp::BettorsbackupWrite);
}

RefundPlan RaceRoster::planBettorDelete(const std::string& name)
{
    RefundPlan plan;
    plan.name = name;
    plan.bettor = folder_.state.bettorList(findBettor(name)).number;
    // A Bets file that was missing has just been started empty: no bets to refund.
    const bool betsExisted = ledger_.load();
    plan.minusBets = minusBetsFor(folder_.state, plan.bettor, 0);
    if (netStake(folder_.state, plan.bettor) != 0)
        if (plan.refusal = night_.refusal(NightRecord::Act::DeleteBettorWithBets); !plan.refusal.empty()) {
            plan.refusal = "Cannot delete " + name + ". " + plan.refusal;
            return plan;
        }
    if (folder_.state.betCount - 1 + static_cast<int>(plan.minusBets.size()) > MaxBets) {
        plan.refusal = "Cannot delete " + name + ": the refunds would take the race past " + std::to_string(MaxBets) +
                       " bet records.";
        return plan;
    }
    // A bettor who holds no bets has no refund list to print.
    if (const double amount = netStake(folder_.state, plan.bettor); betsExisted && amount != 0) {
        plan.document = refundListHead("RACE " + std::to_string(night_.raceNumber()) + "  REFUND BETS FOR " + name);
        plan.document.push_back(refundLine(name, amount, folder_.currency));
    }
    return plan;
}

void RaceRoster::finishBettorDelete(const std::string& name)
{
    load(FileOp::RosterRead, MissingRoster::Fail);
    const int row = findBettor(name);
    if (row == 0) return;
    folder_.sharing(RosterFiles, [&](bool broughtIn) {
        if (broughtIn) load(FileOp::RosterRead, MissingRoster::Create);
        if (const int now = findBettor(name); now != 0) folder_.state.bettorList(now) = {DeletedBettor, ""};
        saveRoster();
    });
    folder_.notify(&RaceListener::rosterChanged);
}

Committed RaceRoster::commitBettorDelete(const RefundPlan& plan)
{
    if (!plan.document.empty() || !plan.minusBets.empty())
        ledger_.beginRefund({RefundIntent::Kind::DeleteBettor, folder_.ledgerRace, folder_.state.betCount - 1, 0,
                             plan.name, plan.minusBets, plan.document});
    Committed done = ledger_.appendMinusBets(plan.minusBets);
    folder_.passStep("deleted bettor");
    if (!done.failure) {
        // The deletion reaches the roster's files now; a failure is told,
        // and leaving the screen tries again.
        try {
            folder_.sharing(RosterFiles, [&](bool broughtIn) {
                if (broughtIn) load(FileOp::RosterRead, MissingRoster::Create);
                if (const int row = findBettor(plan.name); row != 0)
                    folder_.state.bettorList(row) = {DeletedBettor, ""};
                saveRoster();
            });
        } catch (const FileError& e) {
            done.failure = e;
        }
    }
    folder_.notify(&RaceListener::rosterChanged);
    folder_.notify(&RaceListener::moneyChanged);
    return done;
}

} // namespace stridemark
