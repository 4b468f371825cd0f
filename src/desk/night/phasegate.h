#pragma once

#include "desk/nightstore.h"
#include "night/raceidentity.h"

#include "core/fileerror.h"

#include <optional>
#include <string>

namespace stridemark {

class BettingDesk;
class NightRecord;
class RaceFolder;
class Settlement;

// The night's gate: the race in progress with its identity and phase, what
// each phase allows (asked before every operation that moves money), and
// the off and its undoing.
class PhaseGate {
public:
    PhaseGate(RaceFolder& folder, NightStore& store, BettingDesk& desk, Settlement& settlement, NightRecord& record)
        : folder_(folder), store_(store), desk_(desk), settlement_(settlement), record_(record)
    {
    }

    RaceInProgress inProgress() const;
    int raceNumber() const { return inProgress().race.number; }
    Phase phase() const { return inProgress().phase; }
    // expected: the race and phase the operation read before it decided.
    void writeNight(const RaceInProgress& night, const std::optional<RaceInProgress>& expected);

    // What the operator can ask of the race; refusal() says why the race's
    // phase (or its files) does not allow it now, or is empty.
    enum class Act {
        PlaceBet,
        ClearPriorBet,
        Scratch,
        ChangeCard,
        DeleteBettorWithBets,
        CloseBetting,
        ReopenBetting,
        Calculate,
        PayWinner,
        ClearAll,
        NextRace
    };
    std::string refusal(Act act) const;
    // A transition cut off part-way (a full disk) on this desk, naming the
    // menu button that finishes it; empty when none is.
    std::string unfinishedTransition() const;
    // The off: no more bets. Reopened (a mistaken off) while no result is
    // official. Each returns the refusal, or empty once it is done.
    std::string closeBetting();
    std::string reopenBetting();

private:
    // The off, or its undoing: refused with why, or done (empty).
    std::string changePhase(Act act, Phase to, FileOp op);

    RaceFolder& folder_;
    NightStore& store_;
    BettingDesk& desk_;
    Settlement& settlement_;
    NightRecord& record_;
};

} // namespace stridemark
