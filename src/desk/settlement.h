#pragma once

#include "night/payoffcalculation.h"
#include "night/racebook.h"
#include "nightstore.h"
#include "racefolder.h"
#include "keptsettlement.h"

#include "printing/reports.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace stridemark {

class NightRecord;
class PhaseGate;
class RaceRoster;

// What paying a winner did: the payment, or why it was refused.
struct WinnerPaid {
    std::optional<WinnerPayment> payment;
    std::string refusal;
    bool resultChanged = false; // refused: the official result is not the one shown
};

// A race of the night's record with winners still owed (or whose record
// cannot be read whole, which stops paying it).
struct LateRace {
    RecordedRace record;
    RaceBook book;
};

// The house percentage as kept: the typed text without its blanks.
std::string housePercentText(const std::string& typed);

// The settlement: the official result kept in Results (and its backup), the
// payoffs, the winning bettors, and each payment kept in Payments (and its
// backup) before the screen shows it; winners of earlier races paid from
// their race's record. Who has been paid is read from the files every time.
class Settlement {
public:
    Settlement(RaceFolder& folder, NightStore& store, RaceRoster& roster, NightRecord& night, PhaseGate& gate)
        : folder_(folder), store_(store), roster_(roster), night_(night), gate_(gate)
    {
    }

    // The finishers entered stay in force for the whole run.
    const std::array<int, 3>& finishers() const { return finishers_; }
    void enterFinisher(int place, int post) { finishers_.at(static_cast<std::size_t>(place)) = post; }
    // Why the payoff cannot be calculated from these finishers and house
    // percentage (a turn unpaid, winners paid on another result, files that
    // cannot be trusted), or empty.
    std::string settleRefusal(const PayoffInput& input) const;
    // Calculates the payoff, keeps the result and makes it official (which
    // closes the betting), and reads the payments already made on it.
    const PayoffResult& settle(const PayoffInput& input);
    // The same for the race the screen showed: refused (RaceOvertaken),
    // nothing kept, when the night has moved on from it since (another desk's
    // Next Race), so that no race is made official on another's finishers.
    const PayoffResult& settle(const PayoffInput& input, const RaceIdentity& shown);
    // The result kept for this race (finishers and house percentage), so
    // that reopening the results or a restart brings it back.
    std::optional<PayoffInput> keptResult() const;
    // The house percentage to offer: this race's kept result's, else the
    // last race's in the night's record (a percentage forgotten once would
    // raise nothing for that race); empty when no race has had one.
    std::string housePercentToOffer() const;
    // The same from the night's record as read just before (one read of the
    // record serves a screen's opening).
    std::string housePercentToOffer(const std::vector<RecordedRace>& record) const;
    const std::vector<Payment>& payments() const { return payments_; }
    // Winners have been paid on the kept result.
    bool winnersPaid() const;
    // The payment made to this bettor on the current result, if any.
    const Payment* paymentTo(int bettorNumber) const;
    const PayoffResult& payoff() const { return payoff_; }
    // A payoff has been calculated and the operator is still on the results.
    bool settled() const { return settled_; }
    std::vector<WinnerLine> winners() const;
    // The winners of the payoff not yet paid, as the winners list shows them.
    std::vector<WinnerLine> unpaidWinners() const;
    // Nothing when no bettor of that name is on the roster; a refusal when
    // the bettor was paid already or the race's files cannot be trusted. The
    // payment is on disk before it returns.
    WinnerPaid payWinner(const std::string& name);
    // The screen has shown the payment just made as PAID: until then, a
    // start after a kill tells the operator the payment is on file, since
    // the money may not have been handed over.
    void paymentShown() noexcept;
    // What payWinner would pay the bettor of that name on the payoff shown,
    // paying nothing: none when the payoff is not worked out or the bettor
    // holds no winning bet.
    std::optional<WinnerPayment> paymentDueTo(const std::string& name) const;
    // The payoff shown on the results is put away (leaving the screen, a new race).
    void resetResults();
    // The payoff shown is worked out again on the result official now (made
    // at another desk), or put away when none is.
    void followOfficialResult();
    // The result the payoff shown was worked out on.
    const PayoffInput& settledOn() const { return settledOn_; }

    // Late winners: the races of the night's record with winners still owed,
    // and paying one of them from that race's own record, once.
    std::vector<LateRace> racesOwingWinners() const;
    std::vector<LateRace> racesOwingWinners(const std::vector<RecordedRace>& record) const;
    WinnerPaid payLateWinner(const RaceIdentity& race, const std::string& name);

    // This race's payments, from Payments (or its backup when Payments has none).
    std::vector<Payment> paymentsOfRace(const RaceIdentity& race) const;
    // Why the race's Results and Payments cannot be trusted to pay from, or empty.
    std::string settlementProblem() const;
    // Results or Payments cannot be paid from while their backups are whole
    // and of this race.
    bool settlementBackupHelps() const;
    // At start: a payment cut off by a kill is told (made or not), and a
    // kill between a Payments file and its backup (this race's and each
    // recorded race's) brings the backup up to date; a recorded race's
    // Payments that lost what its backup holds is made whole from it.
    void catchUpSettlementBackups();

private:
    // The Paying file: written before a payment's first record, removed
    // once the payment is on file (or refused).
    void beginPaying(const Payment& payment, bool late);
    void endPaying() noexcept;
    // The payment a Paying file left by a kill names, told as made or not;
    // the payment when it is on file.
    std::optional<Payment> finishPaying();
    std::optional<Payment> paymentOnFile(const Payment& payment) const;
    // Adds a payment to PAID, to the cent.
    void addPaid(double amount);
    RaceFolder& folder_;
    NightStore& store_;
    RaceRoster& roster_;
    NightRecord& night_;
    PhaseGate& gate_;
    PayoffResult payoff_;
    PayoffInput settledOn_;
    bool settled_ = false;
    std::vector<Payment> payments_;
    std::array<int, 3> finishers_{}; // win, place, show posts
};

} // namespace stridemark
