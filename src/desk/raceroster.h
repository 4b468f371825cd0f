#pragma once

#include "betledger.h"

#include <string>

namespace stridemark {

class PhaseGate;

struct AddedBettor {
    bool added = false;
    std::string message;
};

// The bettors of the race, in Bettors and Bettorsbackup: adding, saving,
// clearing and deleting a bettor (with the refund of the bettor's bets).
class RaceRoster {
public:
    RaceRoster(RaceFolder& folder, BetLedger& ledger, PhaseGate& gate) : folder_(folder), ledger_(ledger), gate_(gate)
    {
    }

    void openRoster();
    AddedBettor addBettor(const std::string& name);
    void clearRoster();
    // Writes Bettors and Bettorsbackup. Names added and deleted are written as
    // they change (the roster is never only in memory), so leaving the screen
    // writes only what a failure left unwritten.
    void saveRoster();
    bool unsaved() const { return unsaved_; }
    // The roster row of a bettor of that name (not deleted), or 0.
    int findBettor(const std::string& name) const;
    RefundPlan planBettorDelete(const std::string& name);
    Committed commitBettorDelete(const RefundPlan& plan);
    // A deletion whose refunds are on file, cut off before the roster was
    // written: the bettor deleted now (nothing when gone already).
    void finishBettorDelete(const std::string& name);

    // What reading the roster does when Bettors is missing.
    enum class MissingRoster { Create, Empty, Fail };
    void load(FileOp op, MissingRoster missing);

private:
    AddedBettor addBettorNow(const std::string& name);
    void saveRosterNow();
    // The roster as read into the tables.
    void show(const FileRead<BettorRow>& read);
    // The roster as the screens show it, deleted bettors left out.
    std::vector<BettorRow> rosterShown() const;

    RaceFolder& folder_;
    BetLedger& ledger_;
    PhaseGate& gate_;
    // The roster shown is not all kept yet (a save failed, the roster was
    // cleared, or it came from a list that could not be read whole).
    bool unsaved_ = false;
};

} // namespace stridemark
