// The settlement: the payoffs, the winning bettors and paying them.

#include "race.h"

#include "ledger.h"
#include "readers.h"

#include "core/datafiles.h"

#include <ctime>

namespace stridemark {

namespace {

const char* const ResultsFile = "Results";
const char* const PaymentsFile = "Payments";

bool sameResult(const PayoffInput& a, const PayoffInput& b)
{
    return a.winPost == b.winPost && a.placePost == b.placePost && a.showPost == b.showPost &&
           housePercentText(a.housePercent) == housePercentText(b.housePercent);
}

} // namespace

std::string Race::localTime()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string housePercentText(const std::string& typed)
{
    const auto first = typed.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return typed.substr(first, typed.find_last_not_of(' ') - first + 1);
}

std::optional<PayoffInput> Race::keptResult() const
{
    if (!fileExists(file(ResultsFile))) return std::nullopt;
    try {
        RecordReader reader(readWholeFile(file(ResultsFile)));
        PayoffInput kept;
        kept.winPost = reader.readWhole();
        kept.placePost = reader.readWhole();
        kept.showPost = reader.readWhole();
        kept.housePercent = reader.readText();
        return kept;
    } catch (const FileError&) {
        // A results file cut short by a power cut was never followed by a
        // payment (each payment comes after the result is on disk).
        return std::nullopt;
    }
}

std::string Race::settleRefusal(const PayoffInput& input) const
{
    const std::optional<PayoffInput> kept = keptResult();
    if (!kept || sameResult(*kept, input)) return {};
    const std::vector<Payment> paid = readPayments();
    if (paid.empty()) return {};
    double total = 0;
    for (const Payment& p : paid) total += p.amount;
    auto post = [this](int p) {
        return p >= 1 && p <= PostCount ? state_.horseTable(p).saddle : std::to_string(p);
    };
    return "Winners have been paid on the result " + post(kept->winPost) + ", " + post(kept->placePost) + ", " +
           post(kept->showPost) + " with house " + (kept->housePercent.empty() ? "0" : kept->housePercent) +
           "% (" + std::to_string(paid.size()) + " paid, " + currency_(total) +
           "). The finishers and the house percentage cannot be changed now.";
}

const PayoffResult& Race::settle(const PayoffInput& input)
{
    FileRead<BetRecord> read = readLedger(file("Bets"));
    if (read.missing) throw FileError(read.failure->code, read.failure->description, FileOp::BetsMissing);
    if (read.failure) {
        read.failure->op = FileOp::BetsOpen;
        throw *read.failure;
    }
    payoff_ = during(FileOp::BetsOpen, [&] { return calculatePayoffs(input, state_, read.records); });
    // The result is kept before any winner can be paid on it.
    const std::optional<PayoffInput> kept = keptResult();
    if (!kept || !sameResult(*kept, input)) {
        endPayments();
        rewriteFile(ResultsFile, FileOp::ResultsWrite,
                    {{Field::numberField(input.winPost), Field::numberField(input.placePost),
                      Field::numberField(input.showPost), Field::textField(housePercentText(input.housePercent))}});
    }
    payments_ = readPayments();
    for (const Payment& p : payments_) payoff_.paidTotal += static_cast<float>(p.amount);
    settled_ = true;
    notify(&RaceListener::resultsChanged);
    return payoff_;
}

std::vector<Payment> Race::readPayments() const
{
    std::vector<Payment> paid;
    if (!fileExists(file(PaymentsFile))) return paid;
    RecordReader reader(readWholeFile(file(PaymentsFile)));
    try {
        while (!reader.atEnd()) {
            Payment p;
            p.bettor = reader.readWhole();
            p.name = reader.readText();
            p.amount = reader.readNumber();
            p.when = reader.readText();
            paid.push_back(p);
        }
    } catch (const FileError&) {
        // A payment cut off by a power cut was never shown as paid.
    }
    return paid;
}

const Payment* Race::paymentTo(int bettorNumber) const
{
    for (const Payment& p : payments_)
        if (p.bettor == bettorNumber) return &p;
    return nullptr;
}

void Race::endPayments()
{
    payments_.clear();
    for (const char* name : {PaymentsFile, ResultsFile})
        if (fileExists(file(name))) during(FileOp::PaymentsWrite, [&] { deleteFile(file(name)); });
}

void Race::resetResults()
{
    payoff_ = PayoffResult{};
    settled_ = false;
    notify(&RaceListener::resultsChanged);
}

std::vector<WinnerLine> Race::winners() const
{
    std::vector<WinnerLine> lines;
    for (const WinningStakesRow& row : payoff_.winningStakes) {
        if (!isWinningBettor(row)) continue;
        std::string name;
        for (const BettorRow& b : state_.bettorList)
            if (b.number == static_cast<int>(row.bettor)) name = b.name;
        lines.push_back({name, bettorPayoff(row, payoff_.rates)});
    }
    return lines;
}

WinnerPaid Race::payWinner(const std::string& name)
{
    WinnerPaid paid;
    const int row = name.empty() ? 0 : findBettor(name);
    if (row == 0) return paid;
    const int bettor = state_.bettorList(row).number;
    if (const Payment* before = paymentTo(bettor)) {
        paid.refusal = name + " was paid " + currency_(before->amount) + " on " + before->when +
                       ". A winner is paid once.";
        return paid;
    }
    const WinnerPayment pay = stridemark::payWinner(payoff_.winningStakes(bettor), payoff_.rates);
    Payment payment{bettor, name, pay.amountToPay, clock_()};
    // On disk, synced, before the screen shows the winner paid; a payment
    // cut off by a power cut was never shown, and nothing is glued onto it.
    during(FileOp::PaymentsWrite, [&] {
        cutTornTail(file(PaymentsFile));
        appendToFile(file(PaymentsFile),
                     formatRecord({Field::numberField(bettor), Field::textField(name),
                                   Field::singleField(pay.amountToPay), Field::textField(payment.when)}));
    });
    payments_.push_back(payment);
    payoff_.paidTotal += pay.amountToPay;
    notify(&RaceListener::resultsChanged);
    paid.payment = pay;
    return paid;
}

} // namespace stridemark
