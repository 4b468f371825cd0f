// The settlement: the official result, the payoffs, the winning bettors and
// paying them, in this race and in the races of the night's record.

#include "settlement.h"
#include "night/bets.h"

#include "desk/night/nightrecord.h"
#include "raceroster.h"
#include "readers.h"
#include "desknotes.h"

#include "core/money.h"

#include <algorithm>

namespace stridemark {

namespace {

const char* const ResultsFile = "Results";
const char* const PaymentsFile = "Payments";

bool sameResult(const PayoffInput& a, const PayoffInput& b)
{
    return a.winPost == b.winPost && a.placePost == b.placePost && a.showPost == b.showPost &&
           housePercentText(a.housePercent) == housePercentText(b.housePercent);
}

const std::string UseBackup = " Paying this race stops until it is whole again: Use Backup Files "
                              "on the main menu brings back Results and "
                              "Payments from their backups.";

} // namespace

std::string housePercentText(const std::string& typed)
{
    const auto first = typed.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return typed.substr(first, typed.find_last_not_of(' ') - first + 1);
}

bool Settlement::winnersPaid() const
{
    return !paymentsOfRace(gate_.inProgress().race).empty();
}

std::optional<PayoffInput> Settlement::keptResult() const
{
    const ResultsRead read = store_.readResult();
    if (!read.result || !belongsTo(read.result->race, gate_.inProgress().race)) return std::nullopt;
    return read.result->input;
}

std::vector<Payment> Settlement::paymentsOfRace(const RaceIdentity& race) const
{
    return store_.paidInRace(race);
}

std::string Settlement::settlementProblem() const
{
    return store_.settlementProblem(gate_.inProgress());
}

std::string settlementProblemOf(const ResultsRead& results, const PaymentsRead& payments, const PaymentsRead& backup,
                                const RaceInProgress& now)
{
    const RaceIdentity race = now.race;
    const std::string number = std::to_string(race.number);
    if (payments.damagedRecord)
        return "The Payments file cannot be read whole (record " + std::to_string(payments.damagedRecord) +
               "), so who has been paid in race " + number + " is not known." + UseBackup;
    for (const Payment& p : payments.payments)
        if (!belongsTo(p.race, race))
            return "The Payments file holds payments of race " + std::to_string(p.race.number) + ", not of race " +
                   number + "." + UseBackup;
    if (backup.payments.size() > payments.payments.size())
        return "The Payments file holds fewer payments (" + std::to_string(payments.payments.size()) +
               ") than its backup (" + std::to_string(backup.payments.size()) + ")." + UseBackup;
    if (results.result && !belongsTo(results.result->race, race))
        return "The Results file holds the result of race " + std::to_string(results.result->race.number) +
               ", not of race " + number + "." + UseBackup;
    const bool official = now.phase == Phase::Official;
    if (!results.result && (official || !payments.payments.empty()))
        return "The result of race " + number + " is official, but the Results file is " +
               (results.missing ? "missing" : "damaged") + "." + UseBackup;
    return {};
}

std::string Settlement::settleRefusal(const PayoffInput& input) const
{
    if (std::string refused = gate_.refusal(PhaseGate::Act::Calculate); !refused.empty()) return refused;
    const std::vector<Payment> paid = paymentsOfRace(gate_.inProgress().race);
    if (paid.empty()) {
        // No winner paid: a result found missing or damaged is simply kept again.
        const std::string problem = settlementProblem();
        const ResultsRead results = store_.readResult();
        if (!problem.empty() && !(results.missing || results.damaged)) return problem;
        return {};
    }
    if (std::string problem = settlementProblem(); !problem.empty()) return problem;
    const std::optional<PayoffInput> kept = keptResult();
    if (!kept || sameResult(*kept, input)) return {};
    double total = 0;
    for (const Payment& p : paid) total += p.amount;
    auto post = [this](int p) {
        return p >= 1 && p <= PostCount ? folder_.state.horseTable(p).saddle : std::to_string(p);
    };
    return "Winners have been paid on the result " + post(kept->winPost) + ", " + post(kept->placePost) + ", " +
           post(kept->showPost) + " with house " + (kept->housePercent.empty() ? "0" : kept->housePercent) + "% (" +
           std::to_string(paid.size()) + " paid, " + folder_.currency(total) +
           "). The finishers and the house percentage cannot be changed now.";
}

const PayoffResult& Settlement::settle(const PayoffInput& input)
{
    if (const std::string refused = settleRefusal(input); !refused.empty()) throw FileError(0, refused);
    FileRead<BetRecord> read = store_.readBets();
    if (read.missing) throw FileError(read.failure->code, read.failure->description, FileOp::BetsMissing);
    if (read.failure) {
        read.failure->op = FileOp::BetsOpen;
        throw *read.failure;
    }
    const RaceInProgress now = gate_.inProgress();
    // Where the store keeps the race itself, the payoff is worked out from
    // its card and bets (the pools and couplings every desk pays by), never
    // from this desk's copy of the card.
    RaceState kept;
    const RaceState* race = &folder_.state;
    if (const std::optional<RaceValues> values = store_.valuesOfRace(now.race); values && values->problem.empty()) {
        for (std::size_t i = 0; i < values->card.size(); ++i)
            kept.horseTable(static_cast<int>(i) + 1) = values->card[i];
        for (std::size_t i = 0; i < values->roster.size(); ++i)
            kept.bettorList(static_cast<int>(i) + 1) = values->roster[i];
        read.records = values->bets;
        during(FileOp::BetsOpen, [&] { fillLedger(kept, read.records); });
        race = &kept;
    }
    payoff_ = during(FileOp::BetsOpen, [&] { return calculatePayoffs(input, *race, read.records); });
    // The result is kept, with its backup, before the race is official and
    // before any winner can be paid on it.
    // On a shared night the result and the phase are one transaction.
    bool madeOfficial = false;
    folder_.sharing([&](const ListsMoved&) {
        const std::optional<PayoffInput> kept = keptResult();
        if (!kept || !sameResult(*kept, input)) {
            store_.keepResult(now.race,
                              {input.winPost, input.placePost, input.showPost, housePercentText(input.housePercent)});
        }
        if (now.phase != Phase::Official) {
            during(FileOp::NightWrite, [&] { gate_.writeNight({now.race, Phase::Official}, now); });
            madeOfficial = true;
        }
    });
    if (madeOfficial) folder_.notify(&RaceListener::phaseChanged);
    settledOn_ = {input.winPost, input.placePost, input.showPost, housePercentText(input.housePercent)};
    payments_ = paymentsOfRace(now.race);
    // PAID is the money handed out, each payment to the cent as it was
    // counted out, not the sum of the unrounded shares.
    for (const Payment& p : payments_) addPaid(p.amount);
    settled_ = true;
    folder_.notify(&RaceListener::resultsChanged);
    return payoff_;
}

const PayoffResult& Settlement::settle(const PayoffInput& input, const RaceIdentity& shown)
{
    const RaceIdentity now = gate_.inProgress().race;
    if (!(now == shown))
        throw RaceOvertaken("Race " + std::to_string(shown.number) +
                            " has been recorded at another desk: the night is on race " + std::to_string(now.number) +
                            " now. Nothing was calculated; the pay screen shows race " + std::to_string(now.number) +
                            " when it is opened again.");
    return settle(input);
}

const Payment* Settlement::paymentTo(int bettorNumber) const
{
    for (const Payment& p : payments_)
        if (p.bettor == bettorNumber) return &p;
    return nullptr;
}

bool Settlement::settlementBackupHelps() const
{
    if (settlementProblem().empty()) return false;
    return store_.settlementBackupHelps(gate_.inProgress());
}

void Settlement::beginPaying(const Payment& payment, bool late)
{
    // A payment the screen may never show (a kill just after its record) is
    // told at the next start, made or not, from this file.
    folder_.passStep("paying intent");
    during(FileOp::PaymentsWrite, [&] { DeskNotes(folder_).keepPaying({payment, late}); });
}

void Settlement::paymentShown() noexcept
{
    endPaying();
}

void Settlement::endPaying() noexcept
{
    try {
        folder_.passStep("paid");
        DeskNotes(folder_).drop(DeskNotes::Note::Paying);
    } catch (...) {
        // Left behind, it is checked against the files at the next start,
        // which find the payment made or not as it is.
    }
}

std::optional<Payment> Settlement::paymentOnFile(const Payment& payment) const
{
    const auto find = [&](const std::vector<Payment>& ps) -> std::optional<Payment> {
        for (const Payment& p : ps)
            if (p.bettor == payment.bettor && belongsTo(p.race, payment.race)) return p;
        return std::nullopt;
    };
    if (std::optional<Payment> p = find(paymentsOfRace(payment.race))) return p;
    // A late winner's, in the race's record (what either copy holds, on the files).
    if (!night_.inRecord(payment.race)) return std::nullopt;
    const std::optional<RaceValues> values = store_.valuesOfRace(payment.race);
    return values ? find(values->payments) : std::nullopt;
}

std::optional<Payment> Settlement::finishPaying()
{
    DeskNotes notes(folder_);
    std::optional<PayingIntent> intent;
    try {
        intent = notes.paying();
        if (!intent) {
            // Cut off while it was written: the payment never began.
            notes.drop(DeskNotes::Note::Paying);
            return std::nullopt;
        }
    } catch (const FileError& e) {
        std::string kept;
        try {
            kept = " It is kept as " + notes.setAside(DeskNotes::Note::Paying) + " in the data folder.";
        } catch (const FileError&) {
        }
        folder_.notices.push_back("The Paying file, which names a payment under way when the program stopped, "
                                  "cannot be read (" +
                                  std::to_string(e.code) + " " + e.description + ")." + kept +
                                  " Check the last winner paid on Pay Winners before paying anyone again.");
        return std::nullopt;
    }
    const Payment& p = intent->payment;
    std::optional<Payment> made;
    try {
        made = paymentOnFile(p);
    } catch (const FileError&) {
    }
    const std::string race = "race " + std::to_string(p.race.number) + (intent->late ? " (a late winner)" : "");
    if (made)
        folder_.notices.push_back("The program stopped while paying " + p.name + " " + folder_.currency(made->amount) +
                                  " for " + race + ". The payment is on file (" + made->when + "), so " + p.name +
                                  " is no longer among the winners to pay: if " + p.name +
                                  " did not get the money, hand it over now.");
    else
        folder_.notices.push_back("The program stopped while paying " + p.name + " " + folder_.currency(p.amount) +
                                  " for " + race + ", before the payment was kept: nothing was paid on file, and " +
                                  p.name + " is still among the winners to pay. Pay " + p.name +
                                  " on Pay Winners if the money was not handed over; if it was, ask for help.");
    try {
        notes.drop(DeskNotes::Note::Paying);
    } catch (const FileError&) {
        // Told again at the next start, as it is then.
    }
    return made;
}

void Settlement::catchUpSettlementBackups()
{
    const std::optional<Payment> told = finishPaying();
    // A payment that reached one copy and not the other was written in the
    // moment before the program stopped: the screen may never have shown it.
    try {
        for (std::string& notice : store_.catchUpAtStart(gate_.inProgress().race, told))
            folder_.notices.push_back(std::move(notice));
    } catch (const FileError&) {
        // Caught up at the next start; paying checks both copies.
    }
}

void Settlement::followOfficialResult()
{
    const RaceInProgress now = gate_.inProgress();
    const std::optional<PayoffInput> kept = now.phase == Phase::Official ? keptResult() : std::nullopt;
    if (!kept) {
        resetResults();
        return;
    }
    finishers_ = {kept->winPost, kept->placePost, kept->showPost};
    try {
        settle(*kept);
    } catch (const FileError&) {
        resetResults();
    }
}

void Settlement::resetResults()
{
    payoff_ = PayoffResult{};
    settled_ = false;
    payments_.clear();
    folder_.notify(&RaceListener::resultsChanged);
}

std::string Settlement::housePercentToOffer() const
{
    if (const std::optional<PayoffInput> kept = keptResult()) return kept->housePercent;
    return housePercentToOffer(night_.recordedRaces());
}

std::string Settlement::housePercentToOffer(const std::vector<RecordedRace>& races) const
{
    if (const std::optional<PayoffInput> kept = keptResult()) return kept->housePercent;
    // The last race run, as its store keeps it (a folder's files, or rows).
    for (auto r = races.rbegin(); r != races.rend(); ++r) {
        if (r->calledOff) continue;
        const std::optional<RaceValues> values = store_.valuesOfRace(r->race);
        if (values && values->result && !values->result->input.housePercent.empty())
            return values->result->input.housePercent;
    }
    return {};
}

void Settlement::addPaid(double amount)
{
    // Rounded as the screen shows each amount.
    payoff_.paidTotal =
        static_cast<float>(static_cast<double>(roundToCents(payoff_.paidTotal) + roundToCents(amount)) / 100.0);
}

std::vector<WinnerLine> Settlement::winners() const
{
    std::vector<WinnerLine> lines;
    for (const WinningStakesRow& row : payoff_.winningStakes) {
        if (!isWinningBettor(row)) continue;
        std::string name;
        for (const BettorRow& b : folder_.state.bettorList)
            if (b.number == static_cast<int>(row.bettor)) name = b.name;
        lines.push_back({name, bettorPayoff(row, payoff_.rates)});
    }
    return lines;
}

std::vector<WinnerLine> Settlement::unpaidWinners() const
{
    std::vector<WinnerLine> unpaid;
    for (const WinnerLine& w : winners()) {
        const int row = roster_.findBettor(w.name);
        if (row == 0 || !paymentTo(folder_.state.bettorList(row).number)) unpaid.push_back(w);
    }
    return unpaid;
}

std::optional<WinnerPayment> Settlement::paymentDueTo(const std::string& name) const
{
    const int row = name.empty() ? 0 : roster_.findBettor(name);
    if (row == 0 || !settled_) return std::nullopt;
    const int bettor = folder_.state.bettorList(row).number;
    if (!isWinningBettor(payoff_.winningStakes(bettor))) return std::nullopt;
    return stridemark::payWinner(payoff_.winningStakes(bettor), payoff_.rates);
}

WinnerPaid Settlement::payWinner(const std::string& name)
{
    WinnerPaid paid;
    const int row = name.empty() ? 0 : roster_.findBettor(name);
    if (row == 0) return paid;
    if (paid.refusal = gate_.refusal(PhaseGate::Act::PayWinner); !paid.refusal.empty()) return paid;
    const RaceIdentity race = gate_.inProgress().race;
    // Who has been paid is read from the files at every payment, never
    // from what this screen remembers.
    payments_ = paymentsOfRace(race);
    const int bettor = folder_.state.bettorList(row).number;
    if (const Payment* before = paymentTo(bettor)) {
        paid.refusal =
            name + " was paid " + folder_.currency(before->amount) + " on " + before->when + ". A winner is paid once.";
        return paid;
    }
    // Paid from the payoff calculated on the official result, and only to a
    // winner of it: nobody is paid a figure the payoff did not give.
    if (!settled_) {
        paid.refusal =
            "CALCULATE PAYOFF first: the winners are paid from the payoff of race " + std::to_string(race.number) + ".";
        return paid;
    }
    if (!isWinningBettor(payoff_.winningStakes(bettor))) {
        paid.refusal = name + " holds no winning bet in race " + std::to_string(race.number) + ".";
        return paid;
    }
    const WinnerPayment pay = stridemark::payWinner(payoff_.winningStakes(bettor), payoff_.rates);
    Payment payment{race, bettor, name, pay.amountToPay, folder_.now()};
    std::optional<FileError> backup;
    beginPaying(payment, false);
    try {
        // The Paying note stays until the screen has shown PAID
        // (paymentShown): a kill before that is told at the next start.
        backup = store_.appendPayment(payment, settledOn_);
    } catch (const RaceOvertaken& e) {
        endPaying();
        // The payoff shown was worked out on a result that is no longer the
        // official one (or the race was recorded): nothing was paid, and the
        // pay screen shows the night as it is now.
        paid.refusal = e.description;
        paid.resultChanged = true;
        followOfficialResult();
        return paid;
    }
    if (backup)
        // The payment stands: it is in Payments, which is what paying reads.
        folder_.notices.push_back("The payment to " + payment.name +
                                  " is kept in Payments, but Paymentsbackup could not be written (" +
                                  std::to_string(backup->code) + " " + backup->description +
                                  "). The next start brings the backup up to date.");
    payments_.push_back(payment);
    addPaid(pay.amountToPay);
    folder_.notify(&RaceListener::resultsChanged);
    paid.payment = pay;
    return paid;
}

std::vector<LateRace> Settlement::racesOwingWinners() const
{
    return racesOwingWinners(night_.recordedRaces());
}

std::vector<LateRace> Settlement::racesOwingWinners(const std::vector<RecordedRace>& record) const
{
    std::vector<LateRace> late;
    for (const RecordedRace& r : record) {
        if (r.calledOff) continue;
        RaceBook book = r.book();
        if (!book.owedWinners.empty() || !book.problem.empty()) late.push_back({r, std::move(book)});
    }
    return late;
}

WinnerPaid Settlement::payLateWinner(const RaceIdentity& race, const std::string& name)
{
    WinnerPaid paid;
    // A Next Race cut off part-way may be recording this very race.
    if (paid.refusal = gate_.unfinishedTransition(); !paid.refusal.empty()) return paid;
    if (!night_.inRecord(race)) {
        paid.refusal = "Race " + std::to_string(race.number) + " is not in the night's record.";
        return paid;
    }
    // Who has been paid is read where the store keeps it at every payment.
    // Where the store keeps the race itself, from its rows: never a copy in
    // this desk's folder.
    const RaceBook book = bookOf(store_, race, false, true);
    // Where the race's files are, for the operator to look at (the files' record only).
    const std::string folder = night_.recordFolderOf(race);
    if (!book.problem.empty()) {
        paid.refusal = "Race " + std::to_string(race.number) + " cannot be paid from its record: " + book.problem +
                       (folder.empty() ? std::string() : " The copies of its files are in " + folder);
        return paid;
    }
    const auto before =
        std::find_if(book.payments.begin(), book.payments.end(), [&](const Payment& p) { return p.name == name; });
    if (before != book.payments.end()) {
        paid.refusal =
            name + " was paid " + folder_.currency(before->amount) + " on " + before->when + ". A winner is paid once.";
        return paid;
    }
    const auto owed = std::find_if(book.owedWinners.begin(), book.owedWinners.end(),
                                   [&](const OwedWinner& w) { return w.name == name; });
    if (owed == book.owedWinners.end()) return paid;
    const WinnerPayment pay = stridemark::payWinner(book.payoff.winningStakes(owed->bettor), book.payoff.rates);
    Payment payment{race, owed->bettor, name, pay.amountToPay, folder_.now()};
    beginPaying(payment, true);
    try {
        store_.appendLatePayment(payment);
    } catch (const RaceOvertaken& e) {
        endPaying();
        paid.refusal = e.description;
        folder_.notify(&RaceListener::resultsChanged);
        return paid;
    }
    folder_.notify(&RaceListener::resultsChanged);
    paid.payment = pay;
    return paid;
}

} // namespace stridemark
