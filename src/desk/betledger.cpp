// The race's bets as the store keeps them, in the ledger with their totals
// and odds: reading them, appending refunds, and the refund lists.

#include "betledger.h"
#include "night/bets.h"

#include "readers.h"
#include "night/roster.h"

#include "printing/refundlist.h"

namespace stridemark {

bool BetLedger::betsOnFile() const
{
    // The race's bets as the store holds them; bets that cannot be read
    // whole, or a server away, count as bets, so that nothing is cleared on
    // a guess.
    try {
        const FileRead<BetRecord> bets = store_.readBets();
        return !bets.records.empty() || (bets.failure && !bets.missing);
    } catch (const FileError&) {
        return true;
    }
}

std::set<int> BetLedger::bettorNumbersInBets() const
{
    std::set<int> numbers;
    for (const BetRecord& bet : store_.readBets().records) numbers.insert(bet.bettor);
    return numbers;
}

bool BetLedger::load()
{
    RaceState& state = folder_.state;
    store_.mendBets();
    // The ledger holds the bets of one race, and knows which: a bet made
    // from it is for that race and no other, whatever the night did since.
    std::optional<RaceInProgress> race;
    try {
        race = store_.readRaceInProgress();
    } catch (const FileError&) {
        // A Night file that cannot be read: the race is told by the menu.
    }
    folder_.ledgerRace = race ? race->race : RaceIdentity{};
    FileRead<BetRecord> read = store_.readBetsOf(folder_.ledgerRace);
    const bool existed = !read.missing;
    if (read.missing) {
        store_.startBets();
        read.failure.reset();
    }
    // The totals and odds follow what could be read, also when the read
    // stopped part-way; the operation stops there with the error report.
    try {
        fillLedger(state, read.records);
    } catch (FileError& e) {
        if (!read.failure) read.failure = e;
        if (read.failure->op == FileOp::None) read.failure->op = FileOp::BetsRead;
    }
    folder_.notify(&RaceListener::moneyChanged);
    folder_.betsUnreadable.clear();
    if (read.failure && !read.missing &&
        (read.failure->code == errc::TypeMismatch || read.failure->code == errc::InputPastEnd)) {
        // Damage in the kept bets, said as such: no bet or refund is
        // written after a record that cannot be read.
        folder_.betsUnreadable = store_.unreadableBets();
        throw FileError(read.failure->code, folder_.betsUnreadable, read.failure->op);
    }
    if (read.failure) throw *read.failure;
    store_.readyForBets();
    return existed;
}

void BetLedger::checkBetsAtStart()
{
    store_.checkBetsAtStart();
}

Committed BetLedger::appendMinusBets(const std::vector<BetRecord>& minusBets, bool takeBack)
{
    // The refund's records go in one write per file: all of them or none, so
    // a refused refund has nothing on file to stand behind.
    store_.readyForBets();
    folder_.passStep("refund bets");
    during(FileOp::BetsAppend, [&] { store_.appendBets(folder_.ledgerRace, minusBets, nullptr, takeBack); });
    RaceState& state = folder_.state;
    for (const BetRecord& bet : minusBets) {
        state.betLedger(state.betCount) = bet;
        ++state.betCount;
        addToTotals(state, bet);
    }
    ComputeOdds(state);
    return {};
}

void BetLedger::beginRefund(const RefundIntent& intent)
{
    folder_.passStep("refund intent");
    during(FileOp::BetsAppend, [&] { DeskNotes(folder_).keepRefund(intent); });
}

std::vector<BetRecord> BetLedger::betsOfRace(const RaceIdentity& race) const
{
    return store_.readBetsOf(race).records;
}

void BetLedger::endRefund()
{
    DeskNotes(folder_).drop(DeskNotes::Note::Refund);
}

Document BetLedger::refundDocument(const std::string& title, int post) const
{
    Document lines = refundListHead(title);
    for (const BettorRow& row : folder_.state.bettorList) {
        if (row.number == 0 || row.number == DeletedBettor) continue;
        const double amount = netStake(folder_.state, row.number, post);
        if (amount != 0) lines.push_back(refundLine(row.name, amount, folder_.currency));
    }
    return lines;
}

std::optional<LostBets> BetLedger::lostBets() const
{
    return store_.lostBets();
}

void BetLedger::recoverLostBets(bool restoreFromBackup)
{
    store_.recoverLostBets(restoreFromBackup);
    folder_.notify(&RaceListener::moneyChanged);
}

void BetLedger::clearInMemory()
{
    RaceState& state = folder_.state;
    state.clearLedger();
    state.clearHorseTotals();
    state.betCount = 1;
    ComputeOdds(state);
    folder_.notify(&RaceListener::moneyChanged);
}

} // namespace stridemark
