#pragma once

#include "core/racestate.h"

#include <string>
#include <vector>

namespace stridemark {

// The bettor whose turn the bets begin.
struct TurnStart {
    int bettor = 0;
    std::string name;
};

// The bettors' turns as the betting desk holds, ends and takes over them.
class TurnKeeper {
public:
    virtual ~TurnKeeper() = default;

    // A bettor's turn at this desk, held against the other desks of a shared
    // night (false: another desk is serving that bettor); on the single desk
    // every turn is free.
    virtual bool holdTurn(int bettor) { return (void)bettor, true; }
    virtual void releaseTurn(int bettor) { (void)bettor; }
    virtual void endTurn(int bettor) { (void)bettor; }
    // Whether the turn's money is still this desk's to collect: false when
    // another desk took the turn over (its lock lost while this desk was
    // away or frozen) and collects it there. Always on the single desk.
    virtual bool turnIsThisDesks(int bettor) { return (void)bettor, true; }
    // The bets of a turn that a desk of a shared night left unpaid (it
    // stopped mid-turn), less those taken back; none on the single desk.
    virtual std::vector<BetRecord> unpaidTurnBets(int bettor) { return (void)bettor, std::vector<BetRecord>{}; }
};

} // namespace stridemark
