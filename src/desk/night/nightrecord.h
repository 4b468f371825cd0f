#pragma once

#include "desk/betledger.h"
#include "desk/nightstore.h"
#include "night/racebook.h"
#include "night/raceidentity.h"
#include "desk/transition.h"
#include "desk/night/phasegate.h"

#include "printing/reports.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

class BettingDesk;
class RaceCard;
class RaceRoster;
class Settlement;

// Next Race asked for: refused (with why), or the winners not yet paid.
struct NextRacePlan {
    std::string refusal;
    std::vector<WinnerLine> unpaid;
};

// All bets of the race, read whole, ready to be cleared.
struct ClearAllPlan {
    std::string refusal; // the race cannot be called off now
    bool alreadyCleared = false;
    Document document;
};

// The night's record and its transitions: the races kept in the record,
// the transitions from one race to the next (Next Race, a race called off,
// Initialize Files), each begun as an intent and finished at the next start,
// what a start puts right, and the night report. Which race is in progress
// and what its phase allows is the gate's (PhaseGate).
class NightRecord {
public:
    NightRecord(RaceFolder& folder, NightStore& store, BetLedger& ledger, RaceCard& card, RaceRoster& roster,
                BettingDesk& desk, Settlement& settlement, PhaseGate& gate)
        : folder_(folder), store_(store), ledger_(ledger), card_(card), roster_(roster), desk_(desk),
          settlement_(settlement), gate_(gate)
    {
    }

    NextRacePlan planNextRace();
    // Keeps the race in the night's record, empties both bet files (no
    // refund list: the race was run), keeps the card and the roster, and
    // begins the next race.
    void commitNextRace();
    // All bets cleared, the race called off: kept in the record as refunded.
    ClearAllPlan planClearAll();
    Committed commitClearAll();

    struct FilesToClear {
        bool horses = false, bettors = false, bets = false;
        bool night = false; // the night's record (Race folders and the race number)
    };
    // What the data folder holds, told before Initialize Files clears it.
    struct FolderContents {
        int raceNumber = 1;
        int horses = 0, bettors = 0, bets = 0;
        double money = 0;
        int recordedRaces = 0;
        bool holdsRace() const { return horses + bettors + bets + recordedRaces > 0; }
    };
    FolderContents folderContents();
    // Why these files may not be cleared now: the race in progress holds
    // money (bets that stand, a result, payments) that clearing would take
    // out of the night's books. Empty when they may.
    std::string initializeRefusal(const FilesToClear& clear);
    // Throws the refusal above, with nothing cleared.
    void initializeFiles(const FilesToClear& clear);

    // At start-up: a record or Kept folder cut off while it was made goes, a
    // transition cut off is finished, the Night file is made when missing,
    // and a result kept but not yet official is made official. What was
    // finished is told to the operator.
    std::vector<std::string> recoverNight();
    // A transition that was cut off is finished; the text tells the
    // operator what was done, empty when none was waiting.
    std::string finishInterrupted();

    // The race in progress's book and the races of the night's record, from
    // their files.
    RaceBook currentBook() const;
    std::vector<RecordedRace> recordedRaces() const;
    // The race's folder in the record, empty where the race is in none (or
    // the store keeps the record itself: see inRecord).
    std::string recordFolderOf(const RaceIdentity& race) const;
    bool inRecord(const RaceIdentity& race) const;
    // The bet records of a race of the record, as its store or folder keeps them.
    std::vector<BetRecord> recordedBets(const RaceIdentity& race) const;
    // The night report: every race with its winners still owed, and the
    // night's totals, in print zones.
    Document nightReport() const;
    // The money raised by the races in the night's record.
    double raisedBefore() const;

private:
    // Copies the race's files and its summary into the night's record, whole
    // or not at all.
    void recordRace(const RaceIdentity& race, bool calledOff);
    void beginTransition(Transition t);
    void runTransition(const Transition& t);
    // What a report of a failed step adds when the transition stands cut off.
    std::string cutOffPartWay(const Transition& t) const;
    void runSteps(const Transition& t);
    void runInitialize(const Transition& t);
    // Before Initialize Files empties anything: what it clears is copied
    // into a "Kept ..." folder in the data folder, made whole beside and
    // renamed; its name, or empty when there was nothing to keep.
    std::string keepBeforeClearing(const FilesToClear& clear);

    // What the last refund list of Clear/Refund All was made from.
    struct ClearAllPlanned {
        RaceIdentity race;
        std::size_t records = 0;
        Document document; // the refund list
    } clearAllPlanned_;
    // The race the operator was last asked to keep in the record: Next Race
    // moves the night on from that race, or not at all.
    std::optional<RaceIdentity> nextRacePlanned_;

    RaceFolder& folder_;
    NightStore& store_;
    BetLedger& ledger_;
    RaceCard& card_;
    RaceRoster& roster_;
    BettingDesk& desk_;
    Settlement& settlement_;
    PhaseGate& gate_;
};

} // namespace stridemark
