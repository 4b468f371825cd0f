// The betting desk: the bettor served, bets placed and cleared, the money
// collected, and the turn kept in the Turn file until it is paid.

#include "bettingdesk.h"
#include "night/bets.h"

#include "desk/night/nightrecord.h"
#include "racecard.h"
#include "raceroster.h"
#include "readers.h"

#include "core/money.h"
#include "printing/reports.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace stridemark {

namespace {

const std::string Separator = "----------NEW BETS--------------";

std::string trimmedName(const std::string& name)
{
    const auto first = name.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first);
}

} // namespace

void BettingDesk::resetTurn()
{
    turn_ = BettingTurn{};
}

std::string BettingDesk::startTurn(const std::string& name)
{
    const int row = roster_.findBettor(name);
    const int bettor = row ? folder_.state.bettorList(row).number : 0;
    std::vector<BetRecord> left;
    try {
        if (bettor != 0 && !store_.holdTurn(bettor)) {
            const std::string desk = store_.deskServing(bettor);
            return (row ? folder_.state.bettorList(row).name : name) + " is being served at " +
                   (desk.empty() ? "another desk" : "desk " + desk) +
                   ". A bettor's bets are taken at one desk at a time: finish there, "
                   "or wait until that desk has moved on to another bettor.";
        }
        if (bettor != 0) left = store_.unpaidTurnBets(bettor);
    } catch (const FileError& e) {
        return e.description;
    }
    if (turn_.bettor != 0 && turn_.bettor != bettor) store_.releaseTurn(turn_.bettor);
    turn_ = BettingTurn{};
    turn_.bettor = bettor;
    turn_.name = row ? folder_.state.bettorList(row).name : name;
    auto lineOf = [this](const BetRecord& bet) {
        const bool onCard = bet.post >= 1 && bet.post <= PostCount;
        const HorseRow horse = onCard ? folder_.state.horseTable(bet.post) : HorseRow{};
        return SlipLine{bet, betListLine(horse.saddle, horse.name, bet.amount, positionWord(bet.code))};
    };
    // The bets that stand: one taken back or refunded is gone from the list,
    // so that it can never be cleared (and its money handed back) again.
    for (const BetRecord& bet : standingBets(ledgerRecords(folder_.state))) {
        if (bet.bettor != turn_.bettor) continue;
        turn_.lines.push_back(lineOf(bet));
        turn_.priorTotal += bet.amount;
    }
    // Bets of a turn left unpaid by a desk that stopped: they are this
    // turn's money to collect, not prior bets.
    for (const BetRecord& bet : left) {
        const auto it = std::find_if(turn_.lines.rbegin(), turn_.lines.rend(),
                                     [&](const SlipLine& line) { return line.bet == bet; });
        if (it == turn_.lines.rend()) continue;
        turn_.lines.erase(std::next(it).base());
        turn_.priorTotal -= bet.amount;
    }
    turn_.lines.push_back({BetRecord{}, Separator});
    for (const BetRecord& bet : left) {
        turn_.lines.push_back(lineOf(bet));
        turn_.newTotal += bet.amount;
    }
    return {};
}

void BettingDesk::leaveBettor()
{
    if (turn_.unpaid() || turn_.bettor == 0) return;
    store_.releaseTurn(turn_.bettor);
}

PlacedBet BettingDesk::placeBet(int post, int position, double amount)
{
    PlacedBet placed;
    // Where the store refuses a bet after the off itself, in the same
    // transaction, the phase is not asked first: one round trip a bet.
    if (!store_.refusesBetsAfterTheOff())
        if (placed.refusal = gate_.refusal(PhaseGate::Act::PlaceBet); !placed.refusal.empty()) {
            placed.outcome = PlacedBet::Outcome::Refused;
            return placed;
        }
    if (post < 1 || post > PostCount || position < Win || position > Board || amount == 0) {
        placed.outcome = PlacedBet::Outcome::Incomplete;
        return placed;
    }
    // Whatever the screen sends (a click on a scratched post's blank button,
    // a number typed), a post with no horse running takes no money: nobody
    // could ever win on it, and its receipt would name nothing.
    if (trimmedName(folder_.state.horseTable(post).name).empty()) {
        placed.outcome = PlacedBet::Outcome::Refused;
        placed.refusal = "Post " + std::to_string(post) + " has no horse running in race " +
                         std::to_string(folder_.ledgerRace.number) +
                         " (scratched, or not on the card): the bet was not taken.";
        return placed;
    }
    // A BOARD bet is one record for each of WIN, PLACE and SHOW.
    const int first = position == Board ? Win : position;
    const int last = position == Board ? Show : position;
    if (folder_.state.betCount - 1 + (last - first + 1) > MaxBets) {
        placed.outcome = PlacedBet::Outcome::RaceFull;
        return placed;
    }
    std::vector<BetRecord> bets;
    for (int code = first; code <= last; ++code) bets.push_back({turn_.bettor, post, code, amount});
    // On disk first, all records of the bet in one write per file: the screen
    // never shows a bet that the files do not hold, and a refused bet leaves
    // nothing behind.
    try {
        // Asked at every bet, not only the turn's first: a desk away from
        // its server may have lost the turn to another desk meanwhile.
        if (!store_.holdTurn(turn_.bettor)) {
            placed.outcome = PlacedBet::Outcome::Refused;
            placed.refusal = turn_.unpaid() ? turnGone() + " The bet was not taken."
                                            : turn_.name + " is being served at another desk: the bet was not taken.";
            return placed;
        }
        during(FileOp::BetsAppend, [&] {
            const bool first = !turn_.unpaid();
            const TurnStart turn{turn_.bettor, turn_.name};
            if (first) store_.beginTurn(turn, folder_.state.betCount - 1);
            store_.appendBets(folder_.ledgerRace, bets, first ? &turn : nullptr);
        });
    } catch (const RaceOvertaken& e) {
        placed.outcome = PlacedBet::Outcome::Refused;
        placed.behind = true;
        // The off of the race this screen shows is told as on a single desk.
        try {
            if (gate_.inProgress().race == folder_.ledgerRace) placed.refusal = gate_.refusal(PhaseGate::Act::PlaceBet);
        } catch (const FileError&) {
        }
        if (placed.refusal.empty()) placed.refusal = e.description;
        return placed;
    } catch (const RaceFilled&) {
        placed.outcome = PlacedBet::Outcome::RaceFull;
        return placed;
    } catch (const FileError& e) {
        placed.outcome = PlacedBet::Outcome::Failed;
        placed.failure = e;
        return placed;
    }
    for (const BetRecord& bet : bets) {
        folder_.state.betLedger(folder_.state.betCount) = bet;
        ++folder_.state.betCount;
        addToTotals(folder_.state, bet);
        // The number the horse wears, as on the prior bets' lines and the
        // race card: after a coupled entry ("1A") it is not the post.
        const HorseRow& horse = folder_.state.horseTable(post);
        turn_.lines.push_back({bet, betListLine(horse.saddle, horse.name, amount, positionWord(bet.code))});
        turn_.newTotal += amount;
    }
    ComputeOdds(folder_.state);
    folder_.notify(&RaceListener::moneyChanged);
    return placed;
}

ClearedBet BettingDesk::clearPriorBet(int line)
{
    ClearedBet cleared;
    // A minus line left from a damaged or hand-made file has nothing to clear.
    if (line < 0 || line >= static_cast<int>(turn_.lines.size()) ||
        turn_.lines[static_cast<std::size_t>(line)].bet == BetRecord{} ||
        turn_.lines[static_cast<std::size_t>(line)].bet.amount <= 0) {
        cleared.outcome = ClearedBet::Outcome::NotABet;
        return cleared;
    }
    if (folder_.state.betCount > MaxBets) {
        cleared.outcome = ClearedBet::Outcome::RaceFull;
        return cleared;
    }
    if (cleared.refusal = gate_.refusal(PhaseGate::Act::ClearPriorBet); !cleared.refusal.empty()) {
        cleared.outcome = ClearedBet::Outcome::Refused;
        return cleared;
    }
    const BetRecord bet = turn_.lines[static_cast<std::size_t>(line)].bet;
    const BetRecord minus{bet.bettor, bet.post, bet.code, -bet.amount};
    // A line after the separator is a bet of this turn, not yet paid for.
    std::size_t separator = 0;
    while (separator < turn_.lines.size() && !(turn_.lines[separator].bet == BetRecord{})) ++separator;
    const bool ofThisTurn = static_cast<std::size_t>(line) > separator;
    // The minus bet is on disk before the operator is told to hand the money
    // back, so that a crash or a failed write never leaves a refund unrecorded.
    try {
        store_.readyForBets();
        during(FileOp::BetsAppend, [&] { store_.appendBets(folder_.ledgerRace, {minus}, nullptr, ofThisTurn); });
    } catch (const RaceOvertaken& e) {
        cleared.outcome = ClearedBet::Outcome::Refused;
        cleared.refusal = e.description;
        cleared.behind = true;
        return cleared;
    } catch (const RaceFilled&) {
        cleared.outcome = ClearedBet::Outcome::RaceFull;
        return cleared;
    }
    folder_.state.betLedger(folder_.state.betCount) = minus;
    ++folder_.state.betCount;
    addToTotals(folder_.state, minus);
    ComputeOdds(folder_.state);
    turn_.lines.erase(turn_.lines.begin() + line);
    if (ofThisTurn) {
        // Taken back before it was paid for: the money to collect falls, and
        // a turn with nothing left to collect ends as a paid one would.
        turn_.newTotal -= bet.amount;
        cleared.takenBack = true;
        if (!turn_.unpaid()) {
            try {
                store_.endTurn(turn_.bettor);
            } catch (const FileError&) {
                // A turn left noted offers nothing: its bets are taken back.
            }
        }
    } else {
        turn_.priorTotal -= bet.amount;
        cleared.refund = bet.amount;
    }
    folder_.notify(&RaceListener::moneyChanged);
    return cleared;
}

std::string BettingDesk::turnGone() const
{
    return turn_.name + " is being served at another desk now: this desk's turn went to it while the hall's server "
                        "was not answering. The bets of the turn stay in the race and are paid for there.";
}

TurnPayment BettingDesk::payTurn()
{
    TurnPayment payment;
    // Receipts are numbered through the night, across restarts (and across
    // the desks of a shared night, from their one count: none is numbered
    // without it, so none repeats).
    ReceiptKeeper::Numbered numbered;
    try {
        // Asked of the server, not of what this desk remembers: a desk that
        // was frozen or away may have lost the turn to another that has
        // collected it since.
        if (turn_.bettor != 0 && (!store_.holdTurn(turn_.bettor) ||
                                  (turn_.newTotal != 0 && !store_.turnIsThisDesks(turn_.bettor)))) {
            payment.refusal = turnGone();
            payment.turnGone = true;
            store_.releaseTurn(turn_.bettor);
            turn_ = BettingTurn{};
            return payment;
        }
        numbered = store_.numberReceipt();
    } catch (const FileError& e) {
        payment.refusal = e.description;
        return payment;
    }
    payment.collect = turn_.newTotal;
    std::vector<std::string> list;
    for (const SlipLine& l : turn_.lines) list.push_back(l.text);
    const int number = numbered.number;
    const bool counted = numbered.notKept.empty();
    payment.receiptNotKept = numbered.notKept;
    KeptReceipt kept{number,        gate_.inProgress().race,  turn_.bettor,   turn_.name,
                     folder_.now(), folder_.state.bannerText, turn_.newTotal, turn_.priorTotal + turn_.newTotal,
                     list};
    // Kept before it is printed, with the night's number its serial carries:
    // a receipt handed over is one the pay desk's scan finds. A receipt that
    // could not be numbered and kept prints without a serial: a serial given
    // again to the next receipt would pay one bettor's winnings to another.
    std::optional<int> night;
    if (counted) {
        try {
            const int drawn = store_.receiptNight();
            store_.keepReceipt(kept);
            night = drawn;
        } catch (const FileError& e) {
            // The money is collected all the same; the operator is told that
            // the receipt carries no serial for the scanner.
            payment.receiptNotKept = e.description;
        }
    }
    payment.receipt = receiptDocument(kept, night);
    if (night)
        unkept_.reset();
    else
        unkept_ = kept;
    const int bettor = turn_.bettor;
    turn_ = BettingTurn{};
    try {
        store_.endTurn(bettor);
    } catch (const FileError&) {
        // The money is collected all the same; a turn left noted only makes
        // the next start (or the next desk to serve the bettor) ask whether
        // this turn was paid.
    }
    store_.releaseTurn(bettor);
    return payment;
}

std::optional<UnpaidTurn> BettingDesk::unpaidTurn()
{
    if (!store_.turnLeftNoted()) return std::nullopt;
    store_.mendBets();
    const std::optional<LeftTurn> left = store_.turnLeftUnpaid();
    if (!left) return std::nullopt;
    try {
        card_.load(FileOp::HorsesRead); // the horses' names for the bet lines
    } catch (const FileError&) {
        // The lines show what the card could give; the bets are what counts.
    }
    UnpaidTurn turn{left->bettor, left->name, left->bets, 0, {}};
    for (const BetRecord& bet : turn.bets) {
        turn.total += bet.amount;
        const bool onCard = bet.post >= 1 && bet.post <= PostCount;
        const HorseRow horse = onCard ? folder_.state.horseTable(bet.post) : HorseRow{};
        turn.lines.push_back(betListLine(horse.saddle, horse.name, bet.amount, positionWord(bet.code)));
    }
    return turn;
}

void BettingDesk::endUnpaidTurn()
{
    during(FileOp::BetsAppend, [&] { store_.endTurnLeft(); });
}

void BettingDesk::clearUnpaidTurn()
{
    const std::optional<UnpaidTurn> turn = unpaidTurn();
    if (!turn) return;
    ledger_.load();
    std::vector<BetRecord> minus;
    for (const BetRecord& bet : turn->bets) minus.push_back({bet.bettor, bet.post, bet.code, -bet.amount});
    // Never paid for: taken back, not refunded.
    ledger_.appendMinusBets(minus, true);
    during(FileOp::BetsAppend, [&] { store_.endTurnLeft(); });
    folder_.notify(&RaceListener::moneyChanged);
}

bool BettingDesk::turnUnpaid() const
{
    if (turn_.unpaid()) return true;
    try {
        return store_.turnLeftNoted();
    } catch (const FileError&) {
        return true;
    }
}

} // namespace stridemark
