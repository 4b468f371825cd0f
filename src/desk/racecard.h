#pragma once

#include "betledger.h"

#include <string>
#include <vector>

namespace stridemark {

class PhaseGate;
class RaceRoster;

// The race card: the 21 posts with their pools, saddle numbers and names, in
// Horses and Horsesbackup; updating it, clearing it and scratching a horse.
class RaceCard {
public:
    RaceCard(RaceFolder& folder, BetLedger& ledger, RaceRoster& roster, PhaseGate& gate)
        : folder_(folder), ledger_(ledger), roster_(roster), gate_(gate)
    {
    }

    // Reads the card for the race card screen. A missing Horses file is a new
    // race: the blank card is written. A file that cannot be read whole is
    // kept beside it as Horses.damaged and the card recovered from what could
    // be read; the text returned tells the operator (empty otherwise).
    std::string openCard();
    struct Update {
        int badPool = 0;     // the first post whose pool is not one digit
        std::string refusal; // after the off: what the card may no longer change
    };
    // Nothing written when a pool is not one digit, or when after the off the
    // card would change anything but a name's spelling; otherwise Horses and
    // Horsesbackup hold the card.
    Update updateCard(const std::vector<HorseRow>& card);
    // Why the card cannot become this one now (after the off, a change to a
    // pool, a saddle number or the horses that run), naming each change;
    // empty when it may.
    std::string changeRefusal(const std::vector<HorseRow>& card) const;
    void clearCard();
    // The post can be scratched: 1..21 with a horse's name on the card.
    static bool canScratch(const std::vector<HorseRow>& card, int post);
    RefundPlan planScratch(const std::vector<HorseRow>& card, int post);
    // The horses scratched from the race in progress whose posts are still
    // empty, for the room's board (kept in the Scratched file with the race's
    // identity: another race's scratches are never shown).
    std::vector<HorseRow> scratchedHorses() const;
    // The post of the horse on card that wears saddle (compared without
    // blanks and case: "1a" is 1A), or 0 when none does.
    static int postWearing(const std::vector<HorseRow>& card, const std::string& saddle);
    // "6 - DUST DEVIL", as the operator sees the horse everywhere.
    static std::string horseTitle(const HorseRow& horse);
    Committed commitScratch(const RefundPlan& plan);
    // A scratch whose refunds are on file, cut off before the card was
    // written: the post emptied now (nothing when it is empty already).
    void finishScratch(int post);

    // The card into the tables; none kept yet leaves the posts as they are.
    void load(FileOp op);

private:
    void writeScratch(const RefundPlan& plan, const HorseRow& scratched, Committed& done);
    // Refused (RaceOvertaken) when another desk changed the card since this
    // desk's screens showed it.
    void checkCardUnchanged(const ListsMoved& moved, const char* change) const;
    RaceFolder& folder_;
    BetLedger& ledger_;
    RaceRoster& roster_;
    PhaseGate& gate_;
};

} // namespace stridemark
