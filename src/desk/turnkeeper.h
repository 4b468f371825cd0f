#pragma once

#include "core/racestate.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// The bettor whose turn the bets begin.
struct TurnStart {
    int bettor = 0;
    std::string name;
};

// A turn this desk left unpaid when it stopped: the bettor and the bets of
// the turn still standing (a BOARD bet cut short included).
struct LeftTurn {
    int bettor = 0;
    std::string name;
    std::vector<BetRecord> bets;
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
    // The desk serving a bettor whose turn another desk holds, as the
    // organiser named it; empty when it is not known.
    virtual std::string deskServing(int bettor) { return (void)bettor, std::string(); }
    // The turn's first bets are about to be kept (recordsBefore: the race's
    // bet records before them). Where the store keeps the turn with the
    // bets themselves (the server's turn row) nothing is done; the single
    // desk notes the bettor first (its Turn file), so that a restart offers a
    // turn whose money was not collected.
    virtual void beginTurn(const TurnStart& turn, int recordsBefore)
    {
        (void)turn;
        (void)recordsBefore;
    }
    // The turn paid, or its bets taken back or refunded: nothing of it is
    // offered again.
    virtual void endTurn(int bettor) { (void)bettor; }
    // The turn left unpaid ends whoever's it was (Next Race, Clear/Refund
    // All, the operator's answer at a start).
    virtual void endTurnLeft() {}
    // The turn this desk left unpaid when it stopped, checked against the
    // race's bets: nothing when there is none, or when what notes it cannot
    // be trusted (set aside, and the operator told). On the server none:
    // whichever desk picks the bettor next offers the turn's bets.
    virtual std::optional<LeftTurn> turnLeftUnpaid() { return std::nullopt; }
    // Whether this desk notes a turn left unpaid (unread: perhaps one that
    // cannot be trusted).
    virtual bool turnLeftNoted() const { return false; }
    // Whether the turn's money is still this desk's to collect: false when
    // another desk took the turn over (its lock lost while this desk was
    // away or frozen) and collects it there. Always on the single desk.
    virtual bool turnIsThisDesks(int bettor) { return (void)bettor, true; }
    // The bets of a turn that a desk of a shared night left unpaid (it
    // stopped mid-turn), less those taken back; none on the single desk.
    virtual std::vector<BetRecord> unpaidTurnBets(int bettor) { return (void)bettor, std::vector<BetRecord>{}; }
};

} // namespace stridemark
