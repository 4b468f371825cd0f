// The transitions from one race to the next (Next Race, a race called off,
// Initialize Files): each written as an intent, then steps that can be
// repeated, then the intent removed.

#include "desk/night/nightrecord.h"

#include "desk/bettingdesk.h"
#include "desk/racecard.h"
#include "desk/raceroster.h"
#include "night/racebook.h"
#include "night/bets.h"
#include "desk/readers.h"
#include "desk/settlement.h"
#include "desk/deskfolder.h"

#include "core/money.h"
#include "printing/printzones.h"
#include "printing/refundlist.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace stridemark {


void NightRecord::beginTransition(Transition t)
{
    // A failure is titled by the operation the operator chose.
    during(transitionOp(t.kind), [&] {
        folder_.passStep("intent");
        store_.keepTransitionBegun(t);
        try {
            runTransition(t);
        } catch (FileError& e) {
            // Some of its steps may be done: the report says so, and how it
            // is finished, after the error itself.
            if (store_.transitionUnderWay()) e.description += ". " + cutOffPartWay(t);
            throw;
        }
    });
}

std::string NightRecord::cutOffPartWay(const Transition& t) const
{
    const std::string name = transitionName(t.kind);
    std::string done;
    switch (t.kind) {
    case Transition::Kind::Initialize:
        done = "some of the files chosen may be cleared already" +
               (t.kept.empty() ? std::string() : " (what they held is kept in " + t.kept + ")");
        break;
    case Transition::Kind::NextRace:
        done = "race " + std::to_string(t.from.number) + " may be in the night's record already";
        break;
    case Transition::Kind::CallOff:
        done = "race " + std::to_string(t.from.number) + " may be recorded as called off already";
        break;
    }
    return name + " was cut off part-way: " + done + ". Nothing moves money until it is finished: click " + name +
           " on the main menu again (or start the program again) to finish it";
}

void NightRecord::runTransition(const Transition& t)
{
    // The Night file is the transition's last step: once it names the new
    // race, every step before it is done, and the bet files now hold the new
    // race's bets, which must never be emptied for the old one.
    // On a shared night the steps are one transaction of the database: the
    // race's folder in the record, its result and payments kept as
    // recorded, the new race; the other desks see all of it or none.
    folder_.sharing([&](const ListsMoved&) {
        const RaceIdentity now = gate_.inProgress().race;
        // Another desk moved the night on first: nothing is left to do here.
        if (t.kind != Transition::Kind::Initialize && !(now == t.from) && !(now == t.to)) return;
        const bool done = !(t.to == t.from) && now == t.to;
        if (!done) runSteps(t);
    });
    store_.endTransition();
    settlement_.resetResults();
    folder_.notify(&RaceListener::phaseChanged);
}

void NightRecord::runSteps(const Transition& t)
{
    switch (t.kind) {
    case Transition::Kind::NextRace:
    case Transition::Kind::CallOff: {
        const bool calledOff = t.kind == Transition::Kind::CallOff;
        // A race recorded already (by another desk first, or by a run cut
        // off after it) stays as it is.
        recordRace(t.from, calledOff);
        folder_.passStep("bets");
        store_.clearBetsOfRace(calledOff ? NightStore::BetsEnd::CalledOff : NightStore::BetsEnd::NextRace);
        ledger_.clearInMemory();
        folder_.passStep("turn");
        store_.endTurnLeft();
        store_.removeSettlement();
        break;
    }
    case Transition::Kind::Initialize: runInitialize(t); break;
    }
    if (const RaceInProgress now = gate_.inProgress(); !(now.race == t.to))
        gate_.writeNight({t.to, Phase::Betting}, now);
}

NextRacePlan NightRecord::planNextRace()
{
    NextRacePlan plan;
    nextRacePlanned_.reset();
    plan.refusal = gate_.refusal(PhaseGate::Act::NextRace);
    if (!plan.refusal.empty()) return plan;
    nextRacePlanned_ = gate_.inProgress().race;
    for (const OwedWinner& w : currentBook().owedWinners) plan.unpaid.push_back({w.name, static_cast<float>(w.amount)});
    return plan;
}

void NightRecord::commitNextRace()
{
    // The race asked about, not whatever race the night holds by now: a
    // desk that read another desk's Next Race between its question and
    // this would otherwise record the new race too, unsettled.
    const std::optional<RaceIdentity> planned = std::exchange(nextRacePlanned_, std::nullopt);
    const RaceIdentity now = gate_.inProgress().race;
    if (planned && !(*planned == now))
        throw RaceOvertaken("Another desk moved the night on from race " + std::to_string(planned->number) +
                            " first: it is now race " + std::to_string(now.number) + ". Nothing more was done here.");
    if (const std::string refused = gate_.refusal(PhaseGate::Act::NextRace); !refused.empty())
        throw FileError(0, refused);
    const RaceIdentity from = planned.value_or(now);
    beginTransition(Transition::between(Transition::Kind::NextRace, from, {from.number + 1, newRaceStamp()}));
}

ClearAllPlan NightRecord::planClearAll()
{
    ClearAllPlan plan;
    if (plan.refusal = gate_.refusal(PhaseGate::Act::ClearAll); !plan.refusal.empty()) return plan;
    roster_.load(FileOp::RosterRead, RaceRoster::MissingRoster::Empty);
    store_.mendBets();
    // The race's bets as the store holds them now, never a copy a desk read
    // before (another desk may have sold since).
    const RaceIdentity race = gate_.inProgress().race;
    folder_.ledgerRace = race;
    FileRead<BetRecord> read = store_.readBetsOf(race);
    if (read.missing) {
        // No bets kept: the store begins them afresh and there is nothing to clear.
        store_.startBets();
        read.failure.reset();
    }
    if (read.failure) throw *read.failure;
    during(FileOp::BetsRead, [&] { fillLedger(folder_.state, read.records); });
    folder_.notify(&RaceListener::moneyChanged);
    plan.alreadyCleared = folder_.state.betLedger(1).amount == 0;
    clearAllPlanned_ = {race, read.records.size(), {}};
    if (plan.alreadyCleared) return plan;
    double total = 0;
    for (const BetRecord& bet : read.records) total += bet.amount;
    plan.document = ledger_.refundDocument("RACE " + std::to_string(gate_.raceNumber()) + "  REFUND BETS ", 0);
    for (const std::string& line : refundTotalLines(total, folder_.currency)) plan.document.push_back(line);
    clearAllPlanned_.document = plan.document;
    return plan;
}

Committed NightRecord::commitClearAll()
{
    // A race called off is kept in the night's record as refunded before
    // its bets go, and the next race begins.
    if (const std::string refused = gate_.refusal(PhaseGate::Act::ClearAll); !refused.empty())
        throw FileError(0, refused);
    // The checks and the call-off are one change (on a shared night one
    // transaction, holding the race's row that every bet and payment takes
    // first): no bet slips in after the refund list was checked, and no
    // winner is paid at another desk while the race is called off.
    folder_.sharing([&](const ListsMoved&) {
        const RaceIdentity from = gate_.inProgress().race;
        if (!settlement_.paymentsOfRace(from).empty())
            throw RaceOvertaken("A winner of race " + std::to_string(from.number) +
                                " has just been paid at another desk: the race can no longer be called off and "
                                "its bets refunded. Nothing was refunded.");
        // The refund list shown must be every bet refunded: another desk
        // may have sold since it was made.
        if (!(clearAllPlanned_.race == from) || store_.readBetsOf(from).records.size() != clearAllPlanned_.records)
            throw RaceOvertaken("Bets of race " + std::to_string(from.number) +
                                " were placed or refunded at another desk since the refund list was made: "
                                "nothing was refunded. Close the betting at every desk, then Clear/Refund All "
                                "Bets again.");
        // The refund list goes into the refund's intent first: a call-off cut
        // off before the list came out prints it when it is finished.
        if (clearAllPlanned_.race == from && !clearAllPlanned_.document.empty())
            during(FileOp::CallOff, [&] {
                ledger_.beginRefund({RefundIntent::Kind::ClearAll, from, 0, 0, {}, {}, clearAllPlanned_.document});
            });
        beginTransition(Transition::between(Transition::Kind::CallOff, from, {from.number + 1, newRaceStamp()}));
    });
    return {};
}

NightRecord::FolderContents NightRecord::folderContents()
{
    FolderContents c;
    c.raceNumber = gate_.raceNumber();
    const FileRead<HorseRow> card = folder_.lists->readCard(FileOp::CardRead);
    for (const HorseRow& h : card.records)
        if (h.name.find_first_not_of(' ') != std::string::npos) ++c.horses;
    c.bettors = static_cast<int>(folder_.lists->readRoster(FileOp::RosterRead, false).records.size());
    const FileRead<BetRecord> ledger = store_.readBets();
    c.bets = static_cast<int>(ledger.records.size());
    for (const BetRecord& b : ledger.records) c.money += b.amount;
    c.recordedRaces = static_cast<int>(recordedRaces().size());
    return c;
}

std::string NightRecord::keepBeforeClearing(const FilesToClear& clear)
{
    // The lists and the money as the store holds them (the files, or the
    // server's rows); the night's receipts go with the night: the next
    // night draws a number of its own.
    const bool toKeep = store_.holdsAnyOf({clear.horses, clear.bettors, clear.bets || clear.night, clear.night}) ||
                        (clear.night && !recordedRaces().empty());
    if (!toKeep) return {};
    return keepInNewFolder(folder_, [&](const std::string& into) { store_.keepAsFiles(into); });
}

std::string NightRecord::initializeRefusal(const FilesToClear& clear)
{
    if (!clear.horses && !clear.bettors && !clear.bets && !clear.night) return {};
    const RaceIdentity race = gate_.inProgress().race;
    long long cents = 0;
    for (const BetRecord& bet : store_.readBetsOf(race).records) cents += toCents(bet.amount);
    const bool result = store_.readResult().result.has_value();
    const bool paid = !settlement_.paymentsOfRace(race).empty();
    if (cents == 0 && !result && !paid) return {};
    std::string holds;
    if (cents != 0) holds = folder_.currency(fromCents(cents)) + " of bets";
    if (result) holds += std::string(holds.empty() ? "" : ", ") + "an official result";
    if (paid) holds += std::string(holds.empty() ? "" : " and ") + "winners paid";
    return "Race " + std::to_string(race.number) + " holds " + holds +
           ": clearing files now would take that money out of the night's books, and its winners could no longer "
           "be paid. Finish the race first: Next Race once its result is official, or Clear/Refund All Bets to "
           "call it off and refund every bet. Nothing was cleared.";
}

void NightRecord::initializeFiles(const FilesToClear& clear)
{
    during(FileOp::Initialize, [&] {
        finishInterrupted();
        if (std::string refused = initializeRefusal(clear); !refused.empty()) throw FileError(0, refused);
        const RaceInProgress now = gate_.inProgress();
        Transition t = Transition::between(Transition::Kind::Initialize, now.race, now.race);
        t.clearHorses = clear.horses;
        t.clearBettors = clear.bettors;
        t.clearBets = clear.bets;
        t.clearNight = clear.night;
        if (clear.bets || clear.night) t.to = {clear.night ? 1 : now.race.number, newRaceStamp()};
        t.kept = keepBeforeClearing(clear);
        beginTransition(t);
    });
}

void NightRecord::runInitialize(const Transition& t)
{
    folder_.passStep("Init");
    writeDeskInit(folder_, InitChannel);
    if (t.clearNight && !t.kept.empty()) {
        // The store's record is set aside, nothing of it destroyed: the
        // kept folder holds it (or, from the server's rows, a copy of it).
        folder_.passStep("record moved");
        store_.setRecordAside(folder_.state.dataDir + t.kept + "/");
    }
    folder_.lists->clearLists(t.clearHorses, t.clearBettors);
    if (t.clearHorses) {
        for (int post = 1; post <= PostCount; ++post) folder_.state.horseTable(post) = blankCardRow(post);
        folder_.notify(&RaceListener::cardChanged);
    }
    if (t.clearBettors) {
        folder_.state.clearBettorList();
        folder_.state.bettorCount = 1;
        folder_.notify(&RaceListener::rosterChanged);
    }
    if (t.clearBets) {
        store_.clearBetsOfRace(NightStore::BetsEnd::Initialize);
        store_.endTurnLeft();
        ledger_.clearInMemory();
    }
    if (t.clearBets || t.clearNight) store_.removeSettlement();
}

} // namespace stridemark
