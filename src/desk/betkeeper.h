#pragma once

#include <optional>
#include <string>

namespace stridemark {

// The race's bets are kept but none can be read: the files' Bets is missing
// (or holds no record) while its backup holds bets.
struct LostBets {
    int records = 0;
    double money = 0;
    bool emptied = false; // Bets is there, but holds no record
};

// How the store makes the race's bets ready to take more. The files keep
// them twice (Bets and Betsbackup, held open for appending, a torn last
// record cut off and told); the server keeps them in its table, whole or not
// at all, and needs none of this.
class BetKeeper {
public:
    virtual ~BetKeeper() = default;

    // A record whose writing was cut off (the power went) taken off, its
    // bytes kept beside and the operator told.
    virtual void mendBets() {}
    // No bets were kept for the race: both copies begun afresh (a backup
    // still holding records is kept aside first).
    virtual void startBets() {}
    // Ready to take the race's next records (after a start, a restore, or a
    // write that failed).
    virtual void readyForBets() {}
    // The data folder changed: the copies are those of the new folder.
    virtual void followDataFolder() {}
    // What the operator is told when the kept bets do not read whole: no bet
    // is kept after a record that cannot be read.
    virtual std::string unreadableBets() const { return {}; }
    // At start: damage in the kept bets told once (the damaged copy kept),
    // and the second copy brought level with the first.
    virtual void checkBetsAtStart() {}
    // The bets kept but lost from the copy that is read, and the
    // operator's answer: restored from the other copy, or begun afresh.
    virtual std::optional<LostBets> lostBets() const { return std::nullopt; }
    virtual void recoverLostBets(bool restoreFromBackup) { (void)restoreFromBackup; }
};

} // namespace stridemark
