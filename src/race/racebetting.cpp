// The betting turn: the bettor served, bets placed and cleared, the money
// collected; and clearing every bet of the race.

#include "race.h"

#include "ledger.h"
#include "readers.h"

#include "core/datafiles.h"

#include "printing/refundlist.h"
#include "printing/reports.h"

namespace stridemark {

namespace {

const std::string Separator = "----------NEW BETS--------------";

} // namespace

void Race::resetTurn() { turn_ = BettingTurn{}; }

void Race::startTurn(const std::string& name)
{
    turn_ = BettingTurn{};
    const int row = findBettor(name);
    turn_.bettor = row ? state_.bettorList(row).number : 0;
    turn_.name = row ? state_.bettorList(row).name : name;
    for (int r = 1; r < state_.betCount && r <= MaxBets; ++r) {
        const BetRecord& bet = state_.betLedger(r);
        if (bet.bettor != turn_.bettor) continue;
        const bool onCard = bet.post >= 1 && bet.post <= PostCount;
        const HorseRow horse = onCard ? state_.horseTable(bet.post) : HorseRow{};
        turn_.lines.push_back({bet, betListLine(horse.saddle, horse.name, bet.amount, positionWord(bet.code))});
        turn_.priorTotal += bet.amount;
    }
    turn_.lines.push_back({BetRecord{}, Separator});
}

PlacedBet Race::placeBet(int post, int position, double amount)
{
    PlacedBet placed;
    if (placed.refusal = refusal(Act::PlaceBet); !placed.refusal.empty()) {
        placed.outcome = PlacedBet::Outcome::Refused;
        return placed;
    }
    if (post < 1 || post > PostCount || position < Win || position > Board || amount == 0) {
        placed.outcome = PlacedBet::Outcome::Incomplete;
        return placed;
    }
    // A BOARD bet is one record for each of WIN, PLACE and SHOW.
    const int first = position == Board ? Win : position;
    const int last = position == Board ? Show : position;
    if (state_.betCount - 1 + (last - first + 1) > MaxBets) {
        placed.outcome = PlacedBet::Outcome::RaceFull;
        return placed;
    }
    std::vector<BetRecord> bets;
    for (int code = first; code <= last; ++code) bets.push_back({turn_.bettor, post, code, amount});
    // On disk first, all records of the bet in one write per file: the screen
    // never shows a bet that the files do not hold, and a refused bet leaves
    // nothing behind.
    try {
        during(FileOp::BetsAppend, [&] {
            if (!turn_.unpaid()) beginTurnFile();
            writeBetRecords(files_, bets);
        });
    } catch (const FileError& e) {
        placed.outcome = PlacedBet::Outcome::Failed;
        placed.failure = e;
        return placed;
    }
    for (const BetRecord& bet : bets) {
        state_.betLedger(state_.betCount) = bet;
        ++state_.betCount;
        addToTotals(state_, bet);
        // The number the horse wears, as on the prior bets' lines and the
        // race card: after a coupled entry ("1A") it is not the post.
        const HorseRow& horse = state_.horseTable(post);
        turn_.lines.push_back({bet, betListLine(horse.saddle, horse.name, amount, positionWord(bet.code))});
        turn_.newTotal += amount;
    }
    ComputeOdds(state_);
    notify(&RaceListener::moneyChanged);
    return placed;
}

ClearedBet Race::clearPriorBet(int line)
{
    ClearedBet cleared;
    if (line < 0 || line >= static_cast<int>(turn_.lines.size()) || turn_.lines[static_cast<std::size_t>(line)].bet == BetRecord{}) {
        cleared.outcome = ClearedBet::Outcome::NotABet;
        return cleared;
    }
    if (state_.betCount > MaxBets) {
        cleared.outcome = ClearedBet::Outcome::RaceFull;
        return cleared;
    }
    if (cleared.refusal = refusal(Act::ClearPriorBet); !cleared.refusal.empty()) {
        cleared.outcome = ClearedBet::Outcome::Refused;
        return cleared;
    }
    const BetRecord bet = turn_.lines[static_cast<std::size_t>(line)].bet;
    const BetRecord minus{bet.bettor, bet.post, bet.code, -bet.amount};
    // The minus bet is on disk before the operator is told to hand the money
    // back, so that a crash or a failed write never leaves a refund unrecorded.
    during(FileOp::BetsAppend, [&] {
        files_.close(BetsChannel);
        files_.openAppend(BetsChannel, file("Bets"));
        writeBetRecords(files_, {minus});
    });
    state_.betLedger(state_.betCount) = minus;
    ++state_.betCount;
    addToTotals(state_, minus);
    ComputeOdds(state_);
    turn_.priorTotal -= bet.amount;
    turn_.lines.erase(turn_.lines.begin() + line);
    cleared.refund = bet.amount;
    notify(&RaceListener::moneyChanged);
    return cleared;
}

TurnPayment Race::payTurn()
{
    TurnPayment payment;
    payment.collect = turn_.newTotal;
    std::vector<std::string> list;
    for (const SlipLine& l : turn_.lines) list.push_back(l.text);
    // Receipts are numbered through the night, across restarts.
    int number = 1;
    try {
        if (fileExists(file("Receipts"))) number = RecordReader(readWholeFile(file("Receipts"))).readWhole() + 1;
    } catch (const FileError&) {
        // A number file cut short: the count goes on from 1 rather than stop the payment.
    }
    try {
        files_.writeSmallFile(file("Receipts"), formatRecord({Field::numberField(number)}));
    } catch (const FileError&) {
        // The money is collected all the same; the next receipt may repeat the number.
    }
    payment.receipt = receiptLines({state_.bannerText, number, clock_()}, turn_.newTotal, turn_.name, list,
                                   turn_.priorTotal + turn_.newTotal);
    turn_ = BettingTurn{};
    try {
        endTurnFile();
    } catch (const FileError&) {
        // The money is collected all the same; a turn file left behind only
        // makes the next start ask whether this turn was paid.
    }
    return payment;
}

ClearAllPlan Race::planClearAll()
{
    ClearAllPlan plan;
    if (plan.refusal = refusal(Act::ClearAll); !plan.refusal.empty()) return plan;
    loadRoster(FileOp::RosterRead, MissingRoster::Empty);
    mendBetFiles();
    FileRead<BetRecord> read = readLedger(file("Bets"));
    if (read.missing) {
        // No Bets file: both bet files start afresh and there is nothing to clear.
        during(FileOp::BetsOpen, [&] { createBetFiles(state_, files_); });
        read.failure.reset();
    }
    if (read.failure) throw *read.failure;
    during(FileOp::BetsRead, [&] { fillLedger(state_, read.records); });
    notify(&RaceListener::moneyChanged);
    plan.alreadyCleared = state_.betLedger(1).amount == 0;
    if (plan.alreadyCleared) return plan;
    double total = 0;
    for (const BetRecord& bet : read.records) total += bet.amount;
    plan.document = refundDocument("REFUND BETS ", 0);
    for (const std::string& line : refundTotalLines(total, currency_)) plan.document.push_back(line);
    return plan;
}

Committed Race::commitClearAll()
{
    // A race called off is kept in the night's record as refunded before
    // its bets go, and the next race begins.
    if (const std::string refused = refusal(Act::ClearAll); !refused.empty()) throw FileError(0, refused);
    const RaceIdentity from = inProgress().race;
    beginTransition(Transition::between(Transition::Kind::CallOff, from, {from.number + 1, newRaceStamp()}));
    return {};
}

} // namespace stridemark
