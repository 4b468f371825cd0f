#pragma once

#include "betledger.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

class BettingDesk;
class NightRecord;
class PhaseGate;
class RaceCard;
class RaceRoster;
class Settlement;

// What a start after a power cut, a kill or a lost file puts right, in the
// order it must: a transition cut off is finished before any file of the
// race is read or copied into its backup; then the backups of the result and
// the payments are brought up to date, torn bet records are cut off and
// Betsbackup is held open. What it did is told once, as notices.
class RaceRecovery {
public:
    RaceRecovery(RaceFolder& folder, NightStore& store, BetLedger& ledger, RaceCard& card, RaceRoster& roster,
                 BettingDesk& desk, Settlement& settlement, NightRecord& night, PhaseGate& gate)
        : folder_(folder), store_(store), ledger_(ledger), card_(card), roster_(roster), desk_(desk),
          settlement_(settlement), night_(night), gate_(gate)
    {
    }

    // Run once at start-up; returns what the operator must be told first.
    std::vector<std::string> recover();
    // What the race has to tell the operator since last asked: a torn record
    // cut off a bet file, a damaged file kept aside. Each is told once.
    std::vector<std::string> takeNotices();

    // Bets missing while Betsbackup holds records; the operator's answer:
    // Bets restored from the backup, or the race's bets started afresh (the
    // old backup kept as Betsbackup.old, the unpaid turn ended).
    std::optional<LostBets> lostBets() const;
    void recoverLostBets(bool restoreFromBackup);

    // A refund cut off (its intent in the Refund file) is finished whole, or
    // found never begun and forgotten; what was done is told. Run at start
    // and before an operation that finishes what a failure left.
    std::vector<std::string> finishRefund();
    // The list of a refund finished by finishRefund, still to be printed
    // (or kept as a PDF); refundListSent ends the refund once it has gone.
    const Document& refundListToSend() const { return listToSend_; }
    // The list went out. A refund whose records stand but whose last step
    // failed (the card or the roster not written) keeps its intent, without
    // the list, for the next try or start to finish.
    void refundListSent(bool refundWhole = true);

private:

    RaceFolder& folder_;
    NightStore& store_;
    BetLedger& ledger_;
    RaceCard& card_;
    RaceRoster& roster_;
    BettingDesk& desk_;
    Settlement& settlement_;
    NightRecord& night_;
    PhaseGate& gate_;
    Document listToSend_;
};

} // namespace stridemark
