#pragma once

#include "readers.h"

#include "core/fileerror.h"
#include "core/racestate.h"

#include <functional>
#include <string>
#include <vector>

namespace stridemark {

// Which lists another desk changed since this desk last read them.
struct ListsMoved {
    bool card = false;
    bool roster = false;
    bool scratches = false;
    bool any() const { return card || roster || scratches; }
};

// The night's card, roster and scratches as values: what every desk of the
// night reads alike and changes one at a time. The single desk keeps them in
// its data folder's files (with the backups and the damaged copies that
// store keeps for itself); a shared night keeps them as the server's rows.
class ListKeeper {
public:
    virtual ~ListKeeper() = default;

    // The card of 21 posts (a failure when fewer could be read; missing
    // when none is kept yet), the roster in its order, and the scratches of
    // the night (a line that cannot be read is no scratch).
    virtual FileRead<HorseRow> readCard(FileOp op) = 0;
    // startWhenMissing: a roster none was kept of is begun empty (on the
    // single desk, an empty Bettors file).
    virtual FileRead<BettorRow> readRoster(FileOp op, bool startWhenMissing) = 0;
    virtual std::vector<ScratchLine> readScratches() = 0;

    // The card for the screen that changes it: 21 posts, those that could
    // not be read blank and the card kept so at once; what the operator
    // must be told of how it was read (empty when nothing).
    virtual std::string openCard(std::vector<HorseRow>& card) = 0;
    // The roster for the screen that changes it (kept empty when there is
    // none). When it cannot be read whole the failure is returned with what
    // could be read, and what is kept of it said in the notices.
    virtual FileRead<BettorRow> openRoster() = 0;

    // How a card is kept: a saved card with each saddle number two wide,
    // a card as it stands, or the cleared card (posts as bare numbers).
    enum class CardForm { Saved, AsIs, Cleared };
    virtual void keepCard(const std::vector<HorseRow>& card, CardForm form) = 0;
    // The roster kept whole; Backup: its copy as well, where the store keeps one.
    enum class Copy { Main, Backup };
    virtual void keepRoster(const std::vector<BettorRow>& roster, Copy copy) = 0;
    // The roster emptied (kept again when the screen that cleared it is left).
    virtual void dropRoster() = 0;
    // As Initialize clears them: the card blank, the roster empty (and
    // their backups with them).
    virtual void clearLists(bool card, bool roster) = 0;
    virtual void keepScratch(const ScratchLine& line) = 0;

    // One change of the lists, with whatever else it keeps in the same
    // store (refunds, a race recorded): on a shared night in one
    // transaction under the lock every desk's change of the night takes,
    // told which lists another desk changed since this desk read them (its
    // screens then show what they no longer hold). A change inside another
    // is part of that one.
    virtual void changeLists(const std::function<void(const ListsMoved& moved)>& change) = 0;
    // Whether a change that fails part-way leaves nothing of it (one
    // transaction), or keeps what it wrote before the failure (the files).
    virtual bool changesAllOrNothing() const { return false; }
    // The lists other desks changed since this desk last read them.
    virtual ListsMoved takeListChanges() { return {}; }
};

// The card, the roster and the scratches one keeper holds, kept by the other
// in one change (an export of a shared night, a night moved onto a server,
// the lists set aside by Initialize Files). A list that cannot be read whole
// is refused (FileError) before anything is kept.
void copyLists(ListKeeper& from, ListKeeper& to);

} // namespace stridemark
