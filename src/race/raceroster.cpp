// The roster: reading it, adding, clearing, saving and deleting a bettor.

#include "race.h"

#include "ledger.h"
#include "readers.h"
#include "roster.h"

#include "core/datafiles.h"
#include "printing/refundlist.h"

namespace stridemark {

void Race::loadRoster(FileOp op, MissingRoster missing)
{
    const FileRead<BettorRow> read = readRoster(file("Bettors"), op);
    if (read.missing && missing == MissingRoster::Fail) throw *read.failure;
    if (read.missing && missing == MissingRoster::Create) {
        during(op, [&] {
            files_.close(WorkChannel);
            files_.openOutput(WorkChannel, file("Bettors"));
            files_.close(WorkChannel);
        });
    }
    state_.clearBettorList();
    state_.bettorCount = 1;
    for (const BettorRow& row : read.records) {
        state_.bettorList(state_.bettorCount) = row;
        ++state_.bettorCount;
    }
    notify(&RaceListener::rosterChanged);
    if (read.failure && !read.missing) throw *read.failure;
}

void Race::openRoster()
{
    rosterFromDamagedFile_ = false;
    const bool existed = fileExists(file("Bettors"));
    try {
        loadRoster(FileOp::RosterRead, MissingRoster::Create);
    } catch (const FileError&) {
        if (!existed) throw;
        // Only a file that is there can stop part-way. Keep it, and keep the
        // backup that can bring the roster back from being overwritten by
        // the part that could be read.
        rosterFromDamagedFile_ = true;
        keepDamaged("Bettors", FileOp::BettorsWrite);
        notices_.push_back("The Bettors file could not be read whole; the names after the damage are not shown. "
                           "The damaged file is kept as Bettors.damaged in the data folder. When you leave this "
                           "screen only Bettors is saved: Bettorsbackup is left as it was, so Use Backup Files "
                           "on the main menu can still bring back the roster from it.");
        throw;
    }
}

int Race::findBettor(const std::string& name) const { return findBettorRow(state_, name); }

AddedBettor Race::addBettor(const std::string& name)
{
    // Bettors are found by name everywhere, so a name must be there and be new.
    if (name.empty()) return {false, "Enter a bettor name first"};
    if (findBettor(name) != 0) return {false, name + " is already on the roster - enter a different name"};
    const int number = newBettorNumber(state_, bettorNumbersInBetsFile(file("Bets")));
    if (number == 0)
        return {false, "The roster is full: it holds " + std::to_string(MaxBettors) + " bettors, the most it can"};
    state_.bettorList(state_.bettorCount) = {number, name};
    ++state_.bettorCount;
    notify(&RaceListener::rosterChanged);
    return {true, name + " added"};
}

void Race::clearRoster()
{
    during(FileOp::BettorsWrite, [&] {
        files_.close(WorkChannel);
        deleteFile(file("Bettors"));
    });
    state_.clearBettorList();
    state_.bettorCount = 1;
    notify(&RaceListener::rosterChanged);
}

void Race::writeRosterFile(const char* name, FileOp op)
{
    std::vector<std::vector<Field>> records;
    for (const BettorRow& row : state_.bettorList) {
        if (row.number == DeletedBettor) continue;
        if (row.number == 0) break;
        records.push_back(bettorRecordFields(row));
    }
    rewriteFile(name, op, records);
}

void Race::saveRoster()
{
    writeRosterFile("Bettors", FileOp::BettorsWrite);
    if (rosterFromDamagedFile_) {
        notices_.push_back("Bettors was saved. Bettorsbackup was left as it was, because the roster came from a "
                           "damaged Bettors file (kept as Bettors.damaged).");
        return;
    }
    writeRosterFile("Bettorsbackup", FileOp::BettorsbackupWrite);
}

RefundPlan Race::planBettorDelete(const std::string& name)
{
    RefundPlan plan;
    plan.name = name;
    plan.bettor = state_.bettorList(findBettor(name)).number;
    // A Bets file that was missing has just been started empty: no bets to refund.
    const bool betsExisted = loadLedger();
    plan.minusBets = minusBetsFor(state_, plan.bettor, 0);
    if (netStake(state_, plan.bettor) != 0)
        if (plan.refusal = refusal(Act::DeleteBettorWithBets); !plan.refusal.empty()) {
            plan.refusal = "Cannot delete " + name + ". " + plan.refusal;
            return plan;
        }
    if (state_.betCount - 1 + static_cast<int>(plan.minusBets.size()) > MaxBets) {
        plan.refusal = "Cannot delete " + name + ": the refunds would take the race past " + std::to_string(MaxBets) +
                       " bet records.";
        return plan;
    }
    if (betsExisted) {
        plan.document = refundListHead("REFUND BETS FOR " + name);
        if (const double amount = netStake(state_, plan.bettor); amount != 0)
            plan.document.push_back(refundLine(name, amount, currency_));
    }
    return plan;
}

Committed Race::commitBettorDelete(const RefundPlan& plan)
{
    const Committed done = appendMinusBets(plan.minusBets);
    if (!done.failure)
        if (const int row = findBettor(plan.name); row != 0) state_.bettorList(row) = {DeletedBettor, ""};
    notify(&RaceListener::rosterChanged);
    notify(&RaceListener::moneyChanged);
    return done;
}

} // namespace stridemark
