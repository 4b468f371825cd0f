#pragma once

#include "night/raceidentity.h"
#include "night/settled.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// A winner of a race not yet paid, and what the winner is owed.
struct OwedWinner {
    int bettor = 0;
    std::string name;
    double amount = 0;
};

// A race's money, worked out from the race's own values (its card, roster,
// bets, result and payments), never from what a screen has loaded. In
// cents, so that it adds up to the cent:
//     bet = refunded + held + paid + owed + raised
// held is the money on bets of a race whose result is not yet official (or
// whose result has no winners, which must be called off); raised is what
// the pools keep: the house's share and what the rates round away, worked
// out on its own from the pools and their rates (the money in the pools
// less each finishing interest's money times its rate). paid is what the
// payments kept say, owed each unpaid winner's share as the desk counts it
// out: the sides are figured apart, so the check fails when a payment is
// not a share or the shares are not the pools' rates.
struct RaceBook {
    RaceIdentity race;
    bool calledOff = false;
    bool official = false;  // an official result with winners
    bool noWinners = false; // an official result that nobody backed
    long long bet = 0, refunded = 0, held = 0, paid = 0, owed = 0, raised = 0;
    long long houseShare = 0; // the house's percentage of the pools, part of raised
    int winners = 0;          // bettors entitled to a share, each counted out to the cent
    int mispaid = 0;          // payments to a bettor who won nothing, or not of the bettor's share
    std::vector<OwedWinner> owedWinners;
    std::vector<Payment> payments;        // this race's, from its Payments file
    PayoffResult payoff;                  // an official result's rates and winning stakes
    PayoffInput result;                   // the official result: the finishers and the house percentage
    std::array<std::string, 3> finishers; // the first three with their pool mates: "2 / 2A  BLUE MOON / NIGHT OWL"
    // Why the book stops short (a file that does not read whole, a file of
    // another race); the money then stays held. Empty when all is whole.
    std::string problem;

    // What bet less refunded, held, paid and owed leaves, less what the
    // pools raise: nothing, but for a cent a winner that counting each share
    // out to the cent may round either way.
    long long apart() const { return bet - refunded - held - paid - owed - raised; }
    // The two sides agree (within those cents), every payment is its
    // winner's share, and the pools keep at least the house's share.
    bool addsUp() const
    {
        const long long off = apart() < 0 ? -apart() : apart();
        if (!official) return off == 0;
        return mispaid == 0 && off <= winners && raised + winners >= houseShare;
    }
    // Why the race does not add up, naming it and the difference; empty when it does.
    std::string discrepancy() const;
    // What a winner still owed is to be paid, per pool and in all, from the
    // race's payoff; none for a name not among the owed winners.
    std::optional<WinnerPayment> paymentDueTo(const std::string& name) const;
    // What the bettor's winning bets are worth on the official result, paid
    // or not; none for a bettor who won nothing (or no official result).
    std::optional<WinnerPayment> entitlementOf(int bettor) const;
};

// A race as the store hands it over (the files of its folder, or the hall's
// server's own rows, never a copy in a desk's folder): enough to work out
// its book and to pay its winners, by the same rules on every store.
struct RaceValues {
    std::vector<HorseRow> card;
    std::vector<BettorRow> roster;
    std::vector<BetRecord> bets;
    std::vector<bool> takenBack; // per bet: a minus record that took back a bet of its turn
    std::optional<KeptResult> result;
    std::vector<Payment> payments;
    // What the store could not hand over whole (a card that does not read);
    // the race's money then stays held.
    std::string problem;
    // The bets could not be read whole: no figure of the race stands, even
    // before its result.
    std::string betsProblem;
    bool cardMissing = false; // the store holds no card for the race
};

// The book of a race from its values, by the same rules as from its files.
RaceBook bookOfValues(const RaceValues& values, const RaceIdentity& race, bool calledOff, bool officialResult);

// "Results belongs to another race than race 3.", of a file or a value.
std::string belongsToAnotherRace(const char* what, const RaceIdentity& race);

long long toCents(double amount);
double fromCents(long long cents);

} // namespace stridemark
