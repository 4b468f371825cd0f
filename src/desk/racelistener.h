#pragma once

namespace stridemark {

// Told by the race after each change, once the files and the tables agree.
// Screens (and the room's board) refresh from it; none calls another.
class RaceListener {
public:
    virtual ~RaceListener() = default;
    virtual void cardChanged() {}    // the horses, their pools or the card's colours
    virtual void rosterChanged() {}  // bettors added, deleted, cleared or read again
    virtual void moneyChanged() {}   // the ledger, its totals and the odds
    virtual void resultsChanged() {} // the payoffs calculated or a winner paid
    virtual void phaseChanged() {}   // the betting closed or reopened, the result official, a new race
};

} // namespace stridemark
