// The night's gate: the race in progress and its phase, and what each phase
// allows, asked before every operation that moves money.

#include "desk/night/phasegate.h"

#include "desk/night/nightrecord.h"

#include "desk/bettingdesk.h"
#include "desk/racecard.h"
#include "desk/raceroster.h"
#include "desk/readers.h"
#include "desk/settlement.h"

#include "core/money.h"
#include "printing/printzones.h"
#include "printing/refundlist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace stridemark {

namespace {

// Why no race can follow race number.
std::string lastRace(int number)
{
    return "Race " + std::to_string(number) +
           " is the last race a night can hold. Initialize Files on the main "
           "menu starts a new night at race 1 (the night's record is kept).";
}

} // namespace

RaceInProgress PhaseGate::inProgress() const
{
    try {
        if (std::optional<RaceInProgress> night = store_.readRaceInProgress()) return *night;
    } catch (const FileError&) {
        // Rewritten beside and renamed, the file is whole or absent; a file
        // edited by hand counts from the races in the record.
    }
    RaceInProgress now;
    for (const RecordedRace& r : record_.recordedRaces())
        now.race.number = std::max(now.race.number, r.race.number + 1);
    // A folder of a race begun before races had stamps: its result, if one
    // was kept, made it official.
    const ResultsRead results = store_.readResult();
    if (results.result && results.result->race.stamp.empty()) now.phase = Phase::Official;
    return now;
}

void PhaseGate::writeNight(const RaceInProgress& night, const std::optional<RaceInProgress>& expected)
{
    folder_.passStep("Night");
    store_.writeRaceInProgress(night, expected);
}

std::string PhaseGate::unfinishedTransition() const
{
    // A shared night's transition is one transaction of the server: never half done.
    const std::optional<Transition> t = store_.transitionUnderWay();
    if (!t) return {};
    return transitionName(t->kind) + " for race " + std::to_string(t->from.number) +
           " was cut off before it was finished (a file could not be written): no money moves until it is. Click " +
           transitionName(t->kind) + " on the main menu again to finish it.";
}

std::string PhaseGate::refusal(Act act) const
{
    switch (act) {
    case Act::PlaceBet:
    case Act::ClearPriorBet:
    case Act::Scratch:
    case Act::ChangeCard:
    case Act::DeleteBettorWithBets:
    case Act::CloseBetting:
    case Act::ReopenBetting:
    case Act::Calculate:
    case Act::PayWinner:
        if (std::string unfinished = unfinishedTransition(); !unfinished.empty()) return unfinished;
        break;
    case Act::ClearAll:
    case Act::NextRace: break; // each finishes the transition first
    }
    switch (act) {
    case Act::PlaceBet:
    case Act::ClearPriorBet:
    case Act::Scratch:
    case Act::DeleteBettorWithBets:
        if (!folder_.betsUnreadable.empty()) return folder_.betsUnreadable;
        break;
    default: break;
    }
    const RaceInProgress now = inProgress();
    const std::string race = "race " + std::to_string(now.race.number);
    const std::string closed = now.phase == Phase::Official ? "The result of " + race + " is official: "
                                                            : "The betting on " + race + " is closed (the off): ";
    // The bettor named when the turn is the one on the betting screen, and
    // the key that collects it.
    const std::string unpaid =
        desk_.turn().unpaid() && !desk_.turn().name.empty()
            ? desk_.turn().name + "'s new bets are not paid for yet: press F9 (PAY FOR NEW BETS) on Place a Bet and "
                                  "collect the money (or clear those bets) first."
            : "A bettor's bets are not paid for yet: open Place a Bet and collect the money (or clear those bets) "
              "first.";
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
    case Act::ChangeCard:
        if (now.phase == Phase::Betting) return {};
        return closed + "the card is frozen. The pools, couplings, saddle numbers and the horses that run "
                        "cannot change now, because the money on them is settled by them; a name's spelling may "
                        "still be corrected.";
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
        const RaceBook book = record_.currentBook();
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

std::string PhaseGate::changePhase(Act act, Phase to, FileOp op)
{
    // Changed only from the phase this desk read: a Reopen Betting never
    // undoes a result made official at another desk in the meantime.
    const RaceInProgress now = inProgress();
    if (std::string refused = refusal(act); !refused.empty()) return refused;
    try {
        during(op, [&] { writeNight({now.race, to}, now); });
    } catch (const RaceOvertaken& e) {
        return e.description;
    }
    folder_.notify(&RaceListener::phaseChanged);
    return {};
}

std::string PhaseGate::closeBetting()
{
    return changePhase(Act::CloseBetting, Phase::Closed, FileOp::CloseBetting);
}

std::string PhaseGate::reopenBetting()
{
    return changePhase(Act::ReopenBetting, Phase::Betting, FileOp::ReopenBetting);
}

} // namespace stridemark
