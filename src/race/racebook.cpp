/*
 * Rebuilds the money side of one race from its files, in whole cents so that sums compare exactly.
 * bookOfRace sorts the bet records into bet and refunded, reads the result and the payments, runs
 * the payoff again on a RaceState of its own and splits the winners' shares into paid and owed. It
 * stops at the first file it cannot use, with the reason in problem and the later fields unfilled.
 * discrepancy and paymentDueTo then work from the filled book.
 */
#include "racebook.h"

#include "bettinginterests.h"
#include "ledger.h"
#include "payoffcalculation.h"
#include "readers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace stridemark {

// Looks only among the winners that bookOfRace found unpaid, so a paid winner, a loser and an
// unknown name all give nullopt. The same payWinner call gave the owed amount, so the two agree.
std::optional<WinnerPayment> RaceBook::paymentDueTo(const std::string& name) const
{
    for (const OwedWinner& w : owedWinners)
        if (w.name == name) return payWinner(payoff.winningStakes(w.bettor), payoff.rates);
    return std::nullopt;
}

std::string RaceBook::discrepancy() const
{
    if (addsUp()) return {};
    // With 10000 bet, 1000 refunded, 0 held, 5000 paid, 2000 owed and 2000 raised, apart is 0. Had
    // 5500 been paid, it would be -500: $15.00 left against $20.00 raised, so $5.00 too much went
    // out.
    const long long apart = bet - refunded - held - paid - owed - raised;
    const auto money = [](long long cents) {
        // The sign comes off before the division, as -150 % 100 is -50 in C++ and would print a
        // second minus.
        const long long whole = (cents < 0 ? -cents : cents);
        char text[48];
        std::snprintf(text, sizeof text, "%s$%lld.%02lld", cents < 0 ? "-" : "", whole / 100, whole % 100);
        return std::string(text);
    };
    return "Race " + std::to_string(race.number) + " does not add up: bet " + money(bet) + " - refunded " +
           money(refunded) + " - held " + money(held) + " - paid " + money(paid) + " - owed " + money(owed) +
           " leaves " + money(raised + apart) + ", but the pools raise " + money(raised) +
           " (the house's share and the cents the rates round away): " + money(apart < 0 ? -apart : apart) +
           (apart < 0 ? " more was paid or owed than the winners' shares." : " is not accounted for.");
}

long long toCents(double amount)
{
    // Rounds rather than cuts off: 0.29 * 100.0 falls just under 29 in binary, and a plain cast
    // would give 28.
    return std::llround(amount * 100.0);
}
double fromCents(long long cents)
{
    return static_cast<double>(cents) / 100.0;
}

namespace {

std::string fileOfRaceProblem(const char* name, const RaceIdentity& race)
{
    return std::string(name) + " belongs to another race than race " + std::to_string(race.number) + ".";
}

} // namespace

RaceBook RecordedRace::book() const
{
    return bookOfRace(folder, race, calledOff, !calledOff, payments);
}

// When payments is given, neither Payments nor its backup is read. calledOff is tested before
// officialResult; with both false the book ends at the held money.
RaceBook bookOfRace(const std::string& folder, const RaceIdentity& race, bool calledOff, bool officialResult,
                    const std::optional<std::vector<Payment>>& payments)
{
    RaceBook book;
    book.race = race;
    book.calledOff = calledOff;
    const FileRead<BetRecord> ledger = readLedger(folder + "Bets");
    // A bet taken back in its turn was never paid for: neither bet nor refunded.
    const std::vector<bool> takenBack = takenBackRecords(folder + TakebacksFile, ledger.records);
    for (std::size_t i = 0; i < ledger.records.size(); ++i) {
        // The sign picks the branch and the size is counted: records of 10, 4, -4 taken back and
        // -3 refunded give bet 1000, refunded 300 and net 700.
        const long long cents = std::abs(toCents(ledger.records[i].amount));
        if (ledger.records[i].amount > 0)
            book.bet += cents;
        else if (takenBack[i])
            book.bet -= cents;
        else
            book.refunded += cents;
    }
    const long long net = book.bet - book.refunded;
    // The net counts as held until a result with winners is found; the returns below for an
    // unreadable file, no official result or no winners leave it so.
    book.held = net;
    if (calledOff) {
        // Every bet given back: the race's money is all refunded.
        book.refunded = book.bet;
        book.held = 0;
        return book;
    }
    // A missing Bets file passes as a race without bets. One cut short does not, since the sums
    // above cover only part of it.
    if (ledger.failure && !ledger.missing) {
        book.problem = "Bets could not be read whole.";
        return book;
    }
    if (!officialResult) return book;
    const ResultsRead results = readResultsFile(folder + "Results");
    if (!results.result) {
        book.problem = results.missing ? "Results is missing." : "Results could not be read whole.";
        return book;
    }
    if (!belongsTo(results.result->race, race)) {
        book.problem = fileOfRaceProblem("Results", race);
        return book;
    }
    PaymentsRead paid;
    if (payments) {
        paid.payments = *payments;
    } else {
        paid = readPaymentsFile(folder + "Payments");
        if (paid.damagedRecord) {
            book.problem = "Payments could not be read whole (record " + std::to_string(paid.damagedRecord) + ").";
            return book;
        }
        // A payment its backup holds and Payments lost (a line cut, the
        // file replaced or removed) is never made a second time.
        for (const Payment& b : readPaymentsFile(folder + "Paymentsbackup").payments)
            if (std::none_of(paid.payments.begin(), paid.payments.end(),
                             [&](const Payment& p) { return p.bettor == b.bettor && belongsTo(p.race, race); })) {
                book.problem = "Payments lacks the payment to " + b.name + " that its backup holds.";
                return book;
            }
    }
    for (const Payment& p : paid.payments) {
        if (!belongsTo(p.race, race)) {
            book.problem = fileOfRaceProblem("Payments", race);
            return book;
        }
    }
    book.payments = paid.payments;

    // The tables of this state count from 1 and the vectors read from the files from 0, hence the
    // i + 1 below.
    RaceState state;
    const FileRead<HorseRow> card = readCard(folder + "Horses", FileOp::HorsesRead);
    const FileRead<BettorRow> roster = readRoster(folder + "Bettors", FileOp::BettorsRead);
    if (!card.whole() || !roster.whole()) {
        book.problem = card.whole() ? "Bettors could not be read whole." : "Horses could not be read whole.";
        return book;
    }
    for (std::size_t i = 0; i < card.records.size(); ++i) state.horseTable(static_cast<int>(i) + 1) = card.records[i];
    for (std::size_t i = 0; i < roster.records.size(); ++i)
        state.bettorList(static_cast<int>(i) + 1) = roster.records[i];
    PayoffResult payoff;
    try {
        fillLedger(state, ledger.records);
        payoff = calculatePayoffs(results.result->input, state, ledger.records);
    } catch (const FileError& e) {
        book.problem = "The payoff cannot be worked out (" + std::to_string(e.code) + " " + e.description + ").";
        return book;
    }
    if (payoff.noWinners) {
        book.noWinners = true;
        return book;
    }
    book.official = true;
    book.held = 0;
    book.payoff = payoff;
    book.result = results.result->input;
    const int posts[] = {book.result.winPost, book.result.placePost, book.result.showPost};
    for (std::size_t f = 0; f < 3; ++f) {
        const Finisher finisher = finisherWithPoolMates(state, posts[f]);
        book.finishers[f] = finisher.saddles + "  " + finisher.names;
    }
    for (const Payment& p : paid.payments) book.paid += toCents(p.amount);
    // What the winners are entitled to, each as the pay desk counts it out;
    // raised is worked out from that and the pools alone, never from what
    // was paid, so that a payment of the wrong amount (or to nobody's
    // winnings) shows as a book that does not add up.
    long long entitled = 0;
    for (int b = 1; b <= MaxBettors; ++b) {
        const WinningStakesRow& row = payoff.winningStakes(b);
        if (!isWinningBettor(row)) continue;
        const double share = payWinner(row, payoff.rates).amountToPay;
        entitled += toCents(share);
        // The bettor number alone decides, whatever the amount: a winner paid too little is not
        // owed the rest, and the difference shows in discrepancy.
        const bool isPaid =
            std::any_of(paid.payments.begin(), paid.payments.end(), [&](const Payment& p) { return p.bettor == b; });
        if (isPaid) continue;
        // The name stays empty if the roster has no row with this number; the amount is owed all
        // the same.
        OwedWinner owed{b, {}, share};
        for (const BettorRow& r : roster.records)
            if (r.number == b) owed.name = r.name;
        book.owed += toCents(owed.amount);
        book.owedWinners.push_back(owed);
    }
    book.houseShare = toCents(payoff.houseAmount);
    // The house's share of the pools, and the cents the rates round away.
    book.raised = net - entitled;
    return book;
}

} // namespace stridemark
