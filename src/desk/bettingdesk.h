#pragma once

#include "betledger.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

class PhaseGate;
class RaceCard;
class RaceRoster;

// One line of the bet list of a betting turn; the separator line between the
// prior bets and this turn's bets carries no bet.
struct SlipLine {
    BetRecord bet;
    std::string text;
};

// The bettor being served at the betting screen and the bets of the turn.
struct BettingTurn {
    int bettor = 0;
    std::string name;
    std::vector<SlipLine> lines;
    double priorTotal = 0; // prior bets, as they stood when the bettor was picked, less cleared ones
    double newTotal = 0;   // this turn's bets: the money to collect

    bool unpaid() const { return newTotal != 0; }
};

struct PlacedBet {
    enum class Outcome { Placed, Incomplete, RaceFull, Failed, Refused } outcome = Outcome::Placed;
    std::optional<FileError> failure; // Failed: what stopped the write (records before it stand)
    std::string refusal;              // Refused: why the race takes no bet now
    bool behind = false;              // Refused: another desk moved the race on; read it again
};

struct ClearedBet {
    enum class Outcome { Cleared, NotABet, RaceFull, Refused } outcome = Outcome::Cleared;
    double refund = 0;      // a prior bet: the money handed back
    bool takenBack = false; // a bet of this turn: no money changes hands, the turn's total falls
    std::string refusal;    // Refused: why no bet can be cleared now
    bool behind = false;    // Refused: another desk moved the race on; read it again
};

struct TurnPayment {
    double collect = 0;
    Document receipt;
    // Why nothing was collected (a shared night's server away, or the
    // bettor's turn taken by another desk meanwhile); empty when paid.
    std::string refusal;
    bool turnGone = false; // the turn is no longer this desk's: it ended here
    // Why the receipt could not be kept for the pay desk's scan (it is
    // printed all the same, without a serial when the night's number could
    // not be had); empty when kept.
    std::string receiptNotKept;
};

// A betting turn whose money was never collected: the program stopped between
// the turn's first bet and PAY FOR NEW BETS.
struct UnpaidTurn {
    int bettor = 0;
    std::string name;
    std::vector<BetRecord> bets; // the turn's bets on file (a BOARD bet cut short included)
    double total = 0;            // the money to collect for them
    Document lines;              // the bet lines, as the bet list shows them
};

// The betting desk: the bettor served, bets placed and cleared, the money
// collected with its receipt, and the turn kept in the Turn file until it
// is paid, so that a restart offers a turn whose money was not collected.
class BettingDesk {
public:
    BettingDesk(RaceFolder& folder, NightStore& store, BetLedger& ledger, RaceCard& card, RaceRoster& roster,
                PhaseGate& gate)
        : folder_(folder), store_(store), ledger_(ledger), card_(card), roster_(roster), gate_(gate)
    {
    }

    const BettingTurn& turn() const { return turn_; }
    // The bettor's turn begins at this desk; on a shared night refused (the
    // text says why) while another desk is serving that bettor, and a turn a
    // desk left unpaid when it stopped is taken over: its bets are this
    // turn's, to be paid for or cleared.
    std::string startTurn(const std::string& name);
    // The desk lets go of the bettor (the operator leaves the betting screen):
    // another desk of a shared night may serve them now.
    void leaveBettor();
    void resetTurn();
    PlacedBet placeBet(int post, int position, double amount);
    ClearedBet clearPriorBet(int line);
    TurnPayment payTurn();

    // The turn whose money was not collected when the program stopped, as
    // the store notes it; nothing when every turn was paid.
    std::optional<UnpaidTurn> unpaidTurn();
    // The money was collected: the turn ends as paid.
    void endUnpaidTurn();
    // The turn's bets are cleared with minus bets, and the turn ends.
    void clearUnpaidTurn();
    // A bettor's bets are kept but not paid for (this run's turn, or one
    // left noted when the program stopped).
    bool turnUnpaid() const;

    // The last receipt this desk printed when it could not be kept (no
    // serial), for a reprint; none once a later receipt was kept.
    const std::optional<KeptReceipt>& unkeptReceipt() const { return unkept_; }

private:
    // Said when the bettor's turn went to another desk while this desk's server was away.
    std::string turnGone() const;

    RaceFolder& folder_;
    NightStore& store_;
    BetLedger& ledger_;
    RaceCard& card_;
    RaceRoster& roster_;
    PhaseGate& gate_;
    BettingTurn turn_;
    std::optional<KeptReceipt> unkept_;
};

} // namespace stridemark
