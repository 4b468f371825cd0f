#pragma once

#include "nightstore.h"
#include "racefolder.h"
#include "refundintent.h"

#include <optional>
#include <vector>

namespace stridemark {

// Bets is missing while Betsbackup holds bets.
struct LostBets {
    int records = 0;
    double money = 0;
    bool emptied = false; // Bets is there, but holds no record
};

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

// The race's bets on file, Bets and Betsbackup, and the ledger, totals and
// odds read from them: every bet record reaches both files, synced, or
// neither; a torn record is cut off with its bytes kept.
class BetLedger {
public:
    BetLedger(RaceFolder& folder, NightStore& store) : folder_(folder), store_(store) {}

    // Reads Bets into the tables and holds both files open for appending.
    // False when Bets was missing and both bet files were started afresh.
    bool load();
    // The bettor numbers the race's bets use, as the store keeps them: a new
    // bettor's number must be none of them.
    std::set<int> bettorNumbersInBets() const;
    // Betsbackup of the data folder open for appending, as every start leaves
    // it. Bets is checked first: a record that does not read whole is told
    // once (the file kept as Bets.damaged) and never copied into the backup.
    void openBackupChannel();
    void reopenForAppend();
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

    // Cuts a torn last record off Bets and Betsbackup, keeping the bytes
    // beside them, with a notice for the operator.
    void mendBetFiles();

    // Bets missing (or empty) while Betsbackup holds records: the operator chooses
    // between restoring Bets from the backup and starting afresh (the old
    // backup is then kept as Betsbackup.old). Never answered by emptying the
    // backup.
    std::optional<LostBets> lostBets() const;
    void recoverLostBets(bool restoreFromBackup);

    // The next race: the tables emptied (the store clears the race's bets).
    void clearInMemory();

private:
    void reportDamagedBets();

    RaceFolder& folder_;
    NightStore& store_;
};

} // namespace stridemark
