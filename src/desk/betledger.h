#pragma once

#include "nightstore.h"
#include "racefolder.h"
#include "desknotes.h"

#include <optional>
#include <vector>

namespace stridemark {

// A refund the operator has asked for, worked out but not yet written: the
// minus bets and the refund list that goes with them.
struct RefundPlan {
    std::string name; // the horse or the bettor
    int post = 0;     // the scratched post, or 0
    int bettor = 0;   // the deleted bettor's number, or 0
    std::vector<BetRecord> minusBets;
    double refundTotal = 0;     // the money handed back
    Document document;          // empty when there is nothing to print
    std::string refusal;        // set when the refund cannot be made at all
    std::vector<HorseRow> card; // a scratch: the card with the post emptied
};

// A committed refund: the records were written. A failure after the first
// record reached Bets does not undo them, so their document is still sent.
struct Committed {
    std::optional<FileError> failure;
};

// The race's bets in the ledger, with the totals and odds read from them,
// as the store keeps them; the refunds written to it.
class BetLedger {
public:
    BetLedger(RaceFolder& folder, NightStore& store) : folder_(folder), store_(store) {}

    // Reads the race's bets into the tables, the store ready to take more.
    // False when none were kept and the store began them afresh.
    bool load();
    // The bettor numbers the race's bets use, as the store keeps them: a new
    // bettor's number must be none of them.
    std::set<int> bettorNumbersInBets() const;
    // At start: the store's kept bets checked, damage told once.
    void checkBetsAtStart();
    // Judged from the file (on a shared night, the server): right after
    // start-up the ledger in memory is empty although the race may hold bets.
    bool betsOnFile() const;

    // The minus bets of a refund, each to both bet files, and into the ledger.
    // Throws when none could be written; a failure after the first is returned.
    // takeBack: the records take back bets never paid for (neither bet nor
    // refunded in the books), not a refund.
    Committed appendMinusBets(const std::vector<BetRecord>& minusBets, bool takeBack = false);
    // The refund's intent written down (synced) before its first record, and
    // removed once its list has gone out.
    void beginRefund(const RefundIntent& intent);
    // The race's bet records as the store holds them (the server's on a
    // shared night); what could be read when the file is damaged.
    std::vector<BetRecord> betsOfRace(const RaceIdentity& race) const;
    void endRefund();
    // The refund list of every bettor's net stake (on the post, or on the race).
    Document refundDocument(const std::string& title, int post) const;

    // The kept bets lost from the copy that is read (the files: Bets
    // missing or empty while Betsbackup holds records): the operator
    // chooses between restoring them and starting afresh (the old backup
    // is then kept aside). Never answered by emptying the backup.
    std::optional<LostBets> lostBets() const;
    void recoverLostBets(bool restoreFromBackup);

    // The next race: the tables emptied (the store clears the race's bets).
    void clearInMemory();

private:
    RaceFolder& folder_;
    NightStore& store_;
};

} // namespace stridemark
