#pragma once

#include "betledger.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

class BettingDesk;
class NightRecord;
class Settlement;

// What a start after a power cut, a kill or a lost file puts right, in the
// order it must: a transition cut off is finished before any file of the
// race is read or copied into its backup; then the backups of the result and
// the payments are brought up to date, torn bet records are cut off and
// Betsbackup is held open. What it did is told once, as notices.
class RaceRecovery {
public:
    RaceRecovery(RaceFolder& folder, BetLedger& ledger, BettingDesk& desk, Settlement& settlement, NightRecord& night)
        : folder_(folder), ledger_(ledger), desk_(desk), settlement_(settlement), night_(night)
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

private:
    RaceFolder& folder_;
    BetLedger& ledger_;
    BettingDesk& desk_;
    Settlement& settlement_;
    NightRecord& night_;
};

} // namespace stridemark
