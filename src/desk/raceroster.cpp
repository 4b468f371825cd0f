// The roster: reading it, adding, clearing, saving and deleting a bettor.

#include "raceroster.h"

#include "desk/night/nightrecord.h"
#include "night/roster.h"

#include "printing/refundlist.h"

#include <cctype>

namespace stridemark {

void RaceRoster::load(FileOp op, MissingRoster missing)
{
    const FileRead<BettorRow> read = folder_.lists->readRoster(op, missing == MissingRoster::Create);
    if (read.missing && missing == MissingRoster::Fail) throw *read.failure;
    show(read);
    if (read.failure && !read.missing) throw *read.failure;
}

void RaceRoster::show(const FileRead<BettorRow>& read)
{
    folder_.state.clearBettorList();
    folder_.state.bettorCount = 1;
    for (const BettorRow& row : read.records) {
        folder_.state.bettorList(folder_.state.bettorCount) = row;
        ++folder_.state.bettorCount;
    }
    folder_.notify(&RaceListener::rosterChanged);
}

void RaceRoster::openRoster()
{
    const FileRead<BettorRow> read = folder_.lists->openRoster();
    show(read);
    if (read.failure && !read.missing) {
        unsaved_ = true; // leaving writes what could be read over the damaged list
        throw *read.failure;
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
    folder_.sharing([&](const ListsMoved& moved) {
        if (moved.roster) load(FileOp::RosterRead, MissingRoster::Create);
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
    folder_.lists->dropRoster();
    folder_.state.clearBettorList();
    folder_.state.bettorCount = 1;
    unsaved_ = true; // both files empty, as leaving the screen writes them
    folder_.notify(&RaceListener::rosterChanged);
}

std::vector<BettorRow> RaceRoster::rosterShown() const
{
    std::vector<BettorRow> roster;
    for (const BettorRow& row : folder_.state.bettorList) {
        if (row.number == DeletedBettor) continue;
        if (row.number == 0) break;
        roster.push_back(row);
    }
    return roster;
}

void RaceRoster::saveRoster()
{
    folder_.sharing([&](const ListsMoved& moved) {
        // Another desk changed the roster: ours holds nothing it does not,
        // unless a save of ours failed before.
        if (moved.roster && !unsaved_) {
            load(FileOp::RosterRead, MissingRoster::Create);
            return;
        }
        saveRosterNow();
    });
}

void RaceRoster::saveRosterNow()
{
    unsaved_ = true;
    const std::vector<BettorRow> roster = rosterShown();
    folder_.lists->keepRoster(roster, ListKeeper::Copy::Main);
    unsaved_ = false; // kept: a failed backup is told, and caught up at the next save
    folder_.lists->keepRoster(roster, ListKeeper::Copy::Backup);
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
        if (plan.refusal = gate_.refusal(PhaseGate::Act::DeleteBettorWithBets); !plan.refusal.empty()) {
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
        plan.document = refundListHead("RACE " + std::to_string(gate_.raceNumber()) + "  REFUND BETS FOR " + name);
        plan.document.push_back(refundLine(name, amount, folder_.currency));
    }
    return plan;
}

void RaceRoster::finishBettorDelete(const std::string& name)
{
    load(FileOp::RosterRead, MissingRoster::Fail);
    const int row = findBettor(name);
    if (row == 0) return;
    folder_.sharing([&](const ListsMoved& moved) {
        if (moved.roster) load(FileOp::RosterRead, MissingRoster::Create);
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
            folder_.sharing([&](const ListsMoved& moved) {
                if (moved.roster) load(FileOp::RosterRead, MissingRoster::Create);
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
