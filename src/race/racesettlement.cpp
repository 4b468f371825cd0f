// The settlement: the official result, the payoffs, the winning bettors and
// paying them, in this race and in the races of the night's record.

#include "race.h"

#include "ledger.h"
#include "readers.h"

#include "core/datafiles.h"

#include <algorithm>
#include <ctime>

namespace stridemark {

namespace {

const char* const ResultsFile = "Results";
const char* const PaymentsFile = "Payments";

// The house percentage is compared as trimmed text, not as a number: " 15 " equals "15", but "15"
// and "15.0" count as different results. The race itself is not compared, so callers must already
// know that both results belong to the same race.
bool sameResult(const PayoffInput& a, const PayoffInput& b)
{
    return a.winPost == b.winPost && a.placePost == b.placePost && a.showPost == b.showPost &&
           housePercentText(a.housePercent) == housePercentText(b.housePercent);
}

// Starts with a space because every message appends it straight after its own full stop.
const std::string UseBackup = " Paying this race stops until it is whole again: Use Backup Files "
                              "on the main menu brings back Results and "
                              "Payments from their backups.";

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

// Cuts spaces from both ends only; inner spaces and tabs stay. For "  15 " the first other
// character is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are kept: "15". Empty or
// all-blank input gives an empty text.
std::string housePercentText(const std::string& typed)
{
    const auto first = typed.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return typed.substr(first, typed.find_last_not_of(' ') - first + 1);
}

// A result left over from another race counts as none. The caller cannot tell that from a file
// without a readable result; settlementProblem() tells the cases apart.
std::optional<PayoffInput> Race::keptResult() const
{
    const ResultsRead read = readResultsFile(file(ResultsFile));
    if (!read.result || !belongsTo(read.result->race, inProgress().race)) return std::nullopt;
    return read.result->input;
}

// The backup is used only when Payments holds nothing for this race. The two lists are never
// merged, since a payment normally stands in both and would be counted twice. Damage is not
// reported here; settlementProblem() does that.
std::vector<Payment> Race::paymentsOfRace(const RaceIdentity& race) const
{
    std::vector<Payment> paid;
    for (const char* name : {PaymentsFile, "Paymentsbackup"}) {
        const PaymentsRead read = readPaymentsFile(file(name));
        for (const Payment& p : read.payments)
            if (belongsTo(p.race, race)) paid.push_back(p);
        if (!paid.empty()) return paid;
    }
    return paid;
}

// Returns the first thing found wrong between the settlement files and the race in progress, or an
// empty text when they agree. Payments is checked before Results, because who has been paid
// matters even when the result can be read.
std::string Race::settlementProblem() const
{
    const RaceIdentity race = inProgress().race;
    const std::string number = std::to_string(race.number);
    const PaymentsRead payments = readPaymentsFile(file(PaymentsFile));
    if (payments.damagedRecord)
        return "The Payments file cannot be read whole (record " + std::to_string(payments.damagedRecord) +
               "), so who has been paid in race " + number + " is not known." + UseBackup;
    for (const Payment& p : payments.payments)
        if (!belongsTo(p.race, race))
            return "The Payments file holds payments of race " + std::to_string(p.race.number) + ", not of race " +
                   number + "." + UseBackup;
    const PaymentsRead backup = readPaymentsFile(file("Paymentsbackup"));
    // appendPayment() writes Payments first and the backup second, so the backup may be equal or
    // one behind. A longer backup, say 4 payments against 3, means that Payments has lost some.
    if (backup.payments.size() > payments.payments.size())
        return "The Payments file holds fewer payments (" + std::to_string(payments.payments.size()) +
               ") than its backup (" + std::to_string(backup.payments.size()) + ")." + UseBackup;
    const ResultsRead results = readResultsFile(file(ResultsFile));
    if (results.result && !belongsTo(results.result->race, race))
        return "The Results file holds the result of race " + std::to_string(results.result->race.number) +
               ", not of race " + number + "." + UseBackup;
    // Before a race is official and while nobody is paid, having no result is normal. It becomes a
    // problem once either has happened.
    const bool official = inProgress().phase == Phase::Official;
    if (!results.result && (official || !payments.payments.empty()))
        return "The result of race " + number + " is official, but the Results file is " +
               (results.missing ? "missing" : "damaged") + "." + UseBackup;
    return {};
}

// An empty text means that settle() may go on. Until a winner is paid the result can still be
// changed; after that only the same result passes, so the payoffs can be worked out again but not
// altered.
std::string Race::settleRefusal(const PayoffInput& input) const
{
    if (std::string refused = refusal(Act::Calculate); !refused.empty()) return refused;
    const std::vector<Payment> paid = paymentsOfRace(inProgress().race);
    if (paid.empty()) {
        // No winner paid: a result found missing or damaged is simply kept again.
        const std::string problem = settlementProblem();
        // Results missing or damaged does not stop settle(), which writes the file and its backup
        // again when keptResult() finds nothing. With a readable Results file, the problem
        // refuses.
        const ResultsRead results = readResultsFile(file(ResultsFile));
        if (!problem.empty() && !(results.missing || results.damaged)) return problem;
        return {};
    }
    if (std::string problem = settlementProblem(); !problem.empty()) return problem;
    const std::optional<PayoffInput> kept = keptResult();
    if (!kept || sameResult(*kept, input)) return {};
    double total = 0;
    for (const Payment& p : paid) total += p.amount;
    // Shows the saddle of a post on the card. A number outside 1 to PostCount is shown as it is,
    // so the horse table is never asked for a row it does not have.
    auto post = [this](int p) { return p >= 1 && p <= PostCount ? state_.horseTable(p).saddle : std::to_string(p); };
    return "Winners have been paid on the result " + post(kept->winPost) + ", " + post(kept->placePost) + ", " +
           post(kept->showPost) + " with house " + (kept->housePercent.empty() ? "0" : kept->housePercent) + "% (" +
           std::to_string(paid.size()) + " paid, " + currency_(total) +
           "). The finishers and the house percentage cannot be changed now.";
}

// Works out the payoffs, keeps the result, makes the race official and loads its payments, in that
// order. A refusal is thrown as a FileError with code 0. Called again with the same result, it
// writes nothing for an official race and only rebuilds what is held in memory.
const PayoffResult& Race::settle(const PayoffInput& input)
{
    if (const std::string refused = settleRefusal(input); !refused.empty()) throw FileError(0, refused);
    FileRead<BetRecord> read = readLedger(file("Bets"));
    // A missing ledger gets its own operation, so that it can be told from one that cannot be
    // read. readLedger() sets failure together with missing, so it can be dereferenced here. A
    // ledger read only in part is never settled on.
    if (read.missing) throw FileError(read.failure->code, read.failure->description, FileOp::BetsMissing);
    if (read.failure) {
        read.failure->op = FileOp::BetsOpen;
        throw *read.failure;
    }
    // Calculated before anything is written: if this throws, Results and the phase stay as they
    // were.
    payoff_ = during(FileOp::BetsOpen, [&] { return calculatePayoffs(input, state_, read.records); });
    const RaceInProgress now = inProgress();
    // The result is kept, with its backup, before the race is official and
    // before any winner can be paid on it.
    const std::optional<PayoffInput> kept = keptResult();
    if (!kept || !sameResult(*kept, input)) {
        const std::vector<Field> record{
            Field::numberField(now.race.number), Field::textField(now.race.stamp),
            Field::numberField(input.winPost),   Field::numberField(input.placePost),
            Field::numberField(input.showPost),  Field::textField(housePercentText(input.housePercent))};
        passStep("Results");
        rewriteFile(ResultsFile, FileOp::ResultsWrite, {record});
        passStep("Resultsbackup");
        rewriteFile("Resultsbackup", FileOp::ResultsWrite, {record});
    }
    // Checked apart from the result: if the program stopped after keeping the result but before
    // this write, the next call finds the same result kept and only has to make the race official.
    if (now.phase != Phase::Official) {
        writeNight({now.race, Phase::Official});
        notify(&RaceListener::phaseChanged);
    }
    // payoff_ has just been replaced, so payments made earlier, even before a restart, are added
    // to its total again from the files.
    payments_ = paymentsOfRace(now.race);
    for (const Payment& p : payments_) payoff_.paidTotal += static_cast<float>(p.amount);
    settled_ = true;
    notify(&RaceListener::resultsChanged);
    return payoff_;
}

// The pointer leads into payments_ and is good only until that list is replaced or grows. Null
// means that no payment to this bettor is loaded.
const Payment* Race::paymentTo(int bettorNumber) const
{
    for (const Payment& p : payments_)
        if (p.bettor == bettorNumber) return &p;
    return nullptr;
}

// True only when there is a problem and both backups could take over: Resultsbackup holds this
// race's result, and Paymentsbackup is undamaged with no payment of another race. A backup without
// any payments passes.
bool Race::settlementBackupHelps() const
{
    if (settlementProblem().empty()) return false;
    const RaceIdentity race = inProgress().race;
    const ResultsRead results = readResultsFile(file("Resultsbackup"));
    const PaymentsRead payments = readPaymentsFile(file("Paymentsbackup"));
    if (!results.result || !belongsTo(results.result->race, race) || payments.damagedRecord) return false;
    for (const Payment& p : payments.payments)
        if (!belongsTo(p.race, race)) return false;
    return true;
}

void Race::catchUpSettlementBackups()
{
    // A kill between writing a file and its backup leaves the backup one
    // step behind: the main file is whole and the newer, so it is copied.
    try {
        const RaceIdentity race = inProgress().race;
        const ResultsRead results = readResultsFile(file(ResultsFile));
        // Results is rewritten whole, so any difference in bytes makes the backup stale. A Results
        // file of another race is not copied over it.
        if (results.result && belongsTo(results.result->race, race) &&
            (!fileExists(file("Resultsbackup")) ||
             readWholeFile(file("Resultsbackup")) != readWholeFile(file(ResultsFile))))
            copyFile(file(ResultsFile), file("Resultsbackup"));
        const PaymentsRead payments = readPaymentsFile(file(PaymentsFile));
        // Also true for an empty list, so a Payments file without payments counts as this race's.
        const bool ofThisRace = std::all_of(payments.payments.begin(), payments.payments.end(),
                                            [&](const Payment& p) { return belongsTo(p.race, race); });
        if (!payments.missing && !payments.damagedRecord && ofThisRace) {
            const std::string text = readWholeFile(file(PaymentsFile));
            const std::string backup = fileExists(file("Paymentsbackup")) ? readWholeFile(file("Paymentsbackup")) : "";
            // Copied only when the backup is the beginning of Payments: with payments A B C, a
            // backup of A B is behind and is replaced. A backup that is longer or differs is left
            // alone, as it may hold payments that Payments lost. A missing backup reads as empty,
            // which begins any text.
            if (backup != text && text.rfind(backup, 0) == 0) copyFile(file(PaymentsFile), file("Paymentsbackup"));
        }
    } catch (const FileError&) {
        // The backups are caught up at the next start; paying checks both.
    }
}

// Clears only what is in memory: the kept result and the payments on disk stay, and settle()
// builds the figures again from them.
void Race::resetResults()
{
    payoff_ = PayoffResult{};
    settled_ = false;
    notify(&RaceListener::resultsChanged);
}

// Reads the payoffs of the last settle(). A winning bettor number not on the roster still gets a
// line, with an empty name.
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

// The folder is put straight before the file name, so it must end with its separator. A failure on
// Payments is thrown, and the caller must then not count the winner as paid.
void Race::appendPayment(const std::string& folder, const Payment& payment, bool withBackup)
{
    // On disk, synced, before the screen shows the winner paid; a payment
    // cut off by a power cut was never shown, and nothing is glued onto it.
    passStep("Payments");
    during(FileOp::PaymentsWrite, [&] {
        cutTornTail(folder + PaymentsFile);
        appendToFile(folder + PaymentsFile, paymentRecord(payment));
    });
    if (!withBackup) return;
    // Throwing from here would make a payment already on disk look as if it had failed, so the
    // operator gets a notice instead.
    try {
        passStep("Paymentsbackup");
        cutTornTail(folder + "Paymentsbackup");
        appendToFile(folder + "Paymentsbackup", paymentRecord(payment));
    } catch (const FileError& e) {
        // The payment stands: it is in Payments, which is what paying reads.
        notices_.push_back("The payment to " + payment.name +
                           " is kept in Payments, but Paymentsbackup could not be "
                           "written (" +
                           std::to_string(e.code) + " " + e.description +
                           "). The next start brings the backup up to date.");
    }
}

// Needs the payoffs from settle(). A WinnerPaid with neither refusal nor payment means that the
// name is empty or not on the roster.
WinnerPaid Race::payWinner(const std::string& name)
{
    WinnerPaid paid;
    const int row = name.empty() ? 0 : findBettor(name);
    if (row == 0) return paid;
    if (paid.refusal = refusal(Act::PayWinner); !paid.refusal.empty()) return paid;
    const RaceIdentity race = inProgress().race;
    // Who has been paid is read from the files at every payment, never
    // from what this screen remembers.
    payments_ = paymentsOfRace(race);
    const int bettor = state_.bettorList(row).number;
    if (const Payment* before = paymentTo(bettor)) {
        paid.refusal =
            name + " was paid " + currency_(before->amount) + " on " + before->when + ". A winner is paid once.";
        return paid;
    }
    // The namespace is spelled out because inside this method the plain name would find the member
    // function itself.
    const WinnerPayment pay = stridemark::payWinner(payoff_.winningStakes(bettor), payoff_.rates);
    const Payment payment{race, bettor, name, pay.amountToPay, clock_()};
    // The files come first: if this throws, payments_ and the paid total are unchanged and the
    // winner still counts as unpaid.
    appendPayment(state_.dataDir, payment, true);
    payments_.push_back(payment);
    payoff_.paidTotal += pay.amountToPay;
    notify(&RaceListener::resultsChanged);
    paid.payment = pay;
    return paid;
}

// ---- Late winners: races of the night's record with winners still owed ----

std::vector<LateRace> Race::racesOwingWinners() const
{
    std::vector<LateRace> late;
    for (const RecordedRace& r : recordedRaces()) {
        if (r.calledOff) continue;
        RaceBook book = r.book();
        // A race whose book has a problem is listed even with no owed winner known, so that it is
        // not taken for fully paid.
        if (!book.owedWinners.empty() || !book.problem.empty()) late.push_back({r, std::move(book)});
    }
    return late;
}

// Pays from the files in the race's own record folder, leaving the payoffs and payments of the
// race in progress untouched.
WinnerPaid Race::payLateWinner(const RaceIdentity& race, const std::string& name)
{
    WinnerPaid paid;
    const std::string folder = recordFolderOf(race);
    if (folder.empty()) {
        paid.refusal = "Race " + std::to_string(race.number) + " is not in the night's record.";
        return paid;
    }
    const RaceBook book = bookOfRace(folder, race, false, true);
    if (!book.problem.empty()) {
        paid.refusal = "Race " + std::to_string(race.number) + " cannot be paid from its record: " + book.problem +
                       " The copies of its files are in " + folder;
        return paid;
    }
    // Looked up before the owed winners, so someone already paid gets the reason and not an empty
    // answer.
    const auto before =
        std::find_if(book.payments.begin(), book.payments.end(), [&](const Payment& p) { return p.name == name; });
    if (before != book.payments.end()) {
        paid.refusal =
            name + " was paid " + currency_(before->amount) + " on " + before->when + ". A winner is paid once.";
        return paid;
    }
    const auto owed = std::find_if(book.owedWinners.begin(), book.owedWinners.end(),
                                   [&](const OwedWinner& w) { return w.name == name; });
    if (owed == book.owedWinners.end()) return paid;
    const WinnerPayment pay = stridemark::payWinner(book.payoff.winningStakes(owed->bettor), book.payoff.rates);
    // Only Payments is written in a record folder; no backup is kept there.
    appendPayment(folder, {race, owed->bettor, name, pay.amountToPay, clock_()}, false);
    notify(&RaceListener::resultsChanged);
    paid.payment = pay;
    return paid;
}

} // namespace stridemark
