/*
 * Works out a race's book of money in whole cents and explains any difference in it. The bets are
 * counted first; a called-off race, an unreadable value, a missing result or a file of another
 * race then ends the work early, leaving the money held or refunded. Only an official result is
 * settled: the payoff is calculated afresh, payments are compared with the shares it gives, and
 * what the pools raise is figured separately. The later questions about a winner's pay are
 * answered from the payoff stored in the book.
 */
#include "night/racebook.h"

#include "night/bettinginterests.h"
#include "night/bets.h"
#include "night/payoffcalculation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace stridemark {

// Takes the first match. The list is filled in order of bettor number, so of two owed winners with
// one name the lower number is found.
std::optional<WinnerPayment> RaceBook::paymentDueTo(const std::string& name) const
{
    for (const OwedWinner& w : owedWinners)
        if (w.name == name) return payWinner(payoff.winningStakes(w.bettor), payoff.rates);
    return std::nullopt;
}

std::string RaceBook::discrepancy() const
{
    if (addsUp()) return {};
    const long long gap = apart();
    // The sign is written apart from the digits because dividing a small negative amount loses it:
    // -5 cents has 0 whole dollars but must read "-$0.05".
    const auto money = [](long long cents) {
        const long long whole = (cents < 0 ? -cents : cents);
        char text[48];
        std::snprintf(text, sizeof text, "%s$%lld.%02lld", cents < 0 ? "-" : "", whole / 100, whole % 100);
        return std::string(text);
    };
    const std::string race = "Race " + std::to_string(this->race.number) + " does not add up: ";
    if (mispaid > 0)
        return race + std::to_string(mispaid) + (mispaid == 1 ? " payment is" : " payments are") +
               " not the winner's share by the race's payoff (paid " + money(paid) + ").";
    const long long off = gap < 0 ? -gap : gap;
    // With no wrong payment and a gap within a cent a winner, the only test in addsUp that can
    // have failed is the one on the house's share.
    if (off <= winners)
        return race + "the pools keep " + money(raised) + ", less than the house's share of " + money(houseShare) +
               ": the winners' shares come to more than the pools leave.";
    // raised + gap is what the bets leave after all the listed deductions. A negative gap means
    // that too much was paid or is owed.
    return race + "bet " + money(bet) + " - refunded " + money(refunded) + " - held " + money(held) + " - paid " +
           money(paid) + " - owed " + money(owed) + " leaves " + money(raised + gap) + ", but the pools raise " +
           money(raised) + " (the house's share and the cents the rates round away): " + money(off) +
           (gap < 0 ? " more was paid or owed than the winners' shares." : " is not accounted for.");
}

long long toCents(double amount)
{
    return std::llround(amount * 100.0);
}
double fromCents(long long cents)
{
    return static_cast<double>(cents) / 100.0;
}

std::string belongsToAnotherRace(const char* what, const RaceIdentity& race)
{
    return std::string(what) + " belongs to another race than race " + std::to_string(race.number) + ".";
}

std::optional<WinnerPayment> RaceBook::entitlementOf(int bettor) const
{
    // The bettor's range is tested before the row is read, and the order of these conditions keeps
    // it so.
    if (!official || bettor < 1 || bettor > MaxBettors || !isWinningBettor(payoff.winningStakes(bettor)))
        return std::nullopt;
    return payWinner(payoff.winningStakes(bettor), payoff.rates);
}

namespace {

// bet, refunded and held from the race's bet records.
void countBets(RaceBook& book, const std::vector<BetRecord>& bets, const std::vector<bool>& takenBack)
{
    for (std::size_t i = 0; i < bets.size(); ++i) {
        const long long cents = std::abs(toCents(bets[i].amount));
        // Bets of 10 and 5, the 5 taken back and the 10 refunded later, give bet 10, refunded 10
        // and held 0. A minus record beyond the end of takenBack counts as a refund.
        if (bets[i].amount > 0)
            book.bet += cents;
        else if (i < takenBack.size() && takenBack[i])
            book.bet -= cents;
        else
            book.refunded += cents;
    }
    book.held = book.bet - book.refunded;
}

// The rest of an official race's book: the payoff on its result, who is
// owed, and what the pools raise, figured apart from what was paid.
void settleBook(RaceBook& book, const KeptResult& result, const std::vector<Payment>& payments,
                const std::vector<HorseRow>& card, const std::vector<BettorRow>& roster,
                const std::vector<BetRecord>& bets)
{
    book.payments = payments;
    // The race is rebuilt from the values alone. Position decides the row: the first card entry is
    // post 1, the first roster entry row 1.
    RaceState state;
    for (std::size_t i = 0; i < card.size(); ++i) state.horseTable(static_cast<int>(i) + 1) = card[i];
    for (std::size_t i = 0; i < roster.size(); ++i) state.bettorList(static_cast<int>(i) + 1) = roster[i];
    PayoffResult payoff;
    try {
        // Must come before calculatePayoffs, which reads the pools and the finishers' money from
        // the state.
        fillLedger(state, bets);
        payoff = calculatePayoffs(result.input, state, bets);
    } catch (const FileError& e) {
        book.problem = "The payoff cannot be worked out (" + std::to_string(e.code) + " " + e.description + ").";
        return;
    }
    if (payoff.noWinners) {
        book.noWinners = true;
        return;
    }
    book.official = true;
    // Cleared only now that the payoff stands: from here the same money is counted as paid, owed
    // and raised. The earlier returns keep the amount countBets set.
    book.held = 0;
    book.payoff = payoff;
    book.result = result.input;
    const int posts[] = {book.result.winPost, book.result.placePost, book.result.showPost};
    for (std::size_t f = 0; f < 3; ++f) {
        const Finisher finisher = finisherWithPoolMates(state, posts[f]);
        book.finishers[f] = finisher.saddles + "  " + finisher.names;
    }
    for (const Payment& p : payments) {
        book.paid += toCents(p.amount);
        // A bettor number out of range gets an empty row, so the payment is counted as mispaid
        // instead of being looked up.
        const WinningStakesRow& row = p.bettor >= 1 && p.bettor <= MaxBettors ? payoff.winningStakes(p.bettor)
                                                                               : WinningStakesRow{};
        if (!isWinningBettor(row) || toCents(payWinner(row, payoff.rates).amountToPay) != toCents(p.amount))
            ++book.mispaid;
    }
    // What each winner still owed is entitled to, as the pay desk counts it out.
    for (int b = 1; b <= MaxBettors; ++b) {
        const WinningStakesRow& row = payoff.winningStakes(b);
        if (!isWinningBettor(row)) continue;
        const double share = payWinner(row, payoff.rates).amountToPay;
        ++book.winners;
        // Any payment to the bettor settles the debt, whatever its amount; a wrong amount shows in
        // mispaid. A share paid twice is not mispaid, but paid then counts it twice and apart()
        // shows it.
        const bool isPaid =
            std::any_of(payments.begin(), payments.end(), [&](const Payment& p) { return p.bettor == b; });
        if (isPaid) continue;
        // The name stays empty when the roster has no row with this number.
        OwedWinner owed{b, {}, share};
        for (const BettorRow& r : roster)
            if (r.number == b) owed.name = r.name;
        book.owed += toCents(owed.amount);
        book.owedWinners.push_back(owed);
    }
    book.houseShare = toCents(payoff.houseAmount);
    // What the pools keep, from the pools and their rates alone: the money
    // in them less each finishing interest's money times its rate.
    double given = 0;
    for (std::size_t c = 0; c < payoff.rates.size(); ++c)
        given += double(payoff.finisherMoney[c]) * double(payoff.rates[c]);
    const double pools = double(payoff.winPool) + double(payoff.placePool) + double(payoff.showPool);
    // The rates already have the house's cut taken off, so the remainder holds it. Pools of 200 at
    // 10 percent give out about 180 and raise about 20.
    book.raised = toCents(pools) - toCents(given);
}

} // namespace

RaceBook bookOfValues(const RaceValues& values, const RaceIdentity& race, bool calledOff, bool officialResult)
{
    RaceBook book;
    book.race = race;
    book.calledOff = calledOff;
    // A bet taken back in its turn was never paid for: neither bet nor refunded.
    countBets(book, values.bets, values.takenBack);
    // Decided before any problem is looked at, so a called-off race needs neither a result nor
    // readable payments.
    if (calledOff) {
        // Every bet given back: the race's money is all refunded.
        book.refunded = book.bet;
        book.held = 0;
        return book;
    }
    if (!values.betsProblem.empty()) {
        book.problem = values.betsProblem;
        return book;
    }
    // Before the result is official the bet count is the whole book, and it balances because held
    // is bet less refunded.
    if (!officialResult) return book;
    if (!values.problem.empty()) {
        book.problem = values.problem;
        return book;
    }
    if (!values.result) {
        book.problem = "No result of race " + std::to_string(race.number) + " is kept.";
        return book;
    }
    if (!belongsTo(values.result->race, race)) {
        book.problem = belongsToAnotherRace("The result", race);
        return book;
    }
    // All payments are checked before any is added up, so one from another race never reaches
    // paid.
    for (const Payment& p : values.payments)
        if (!belongsTo(p.race, race)) {
            book.problem = belongsToAnotherRace("A payment", race);
            return book;
        }
    settleBook(book, *values.result, values.payments, values.card, values.roster, values.bets);
    return book;
}

} // namespace stridemark
