#include "race/files/filemoneystore.h"

#include "race/ledger.h"

#include "core/datafiles.h"

#include <algorithm>

namespace stridemark {

namespace {

const char* const NightFile = "Night";
const char* const NightBackupFile = "Nightbackup";
const char* const ResultsFile = "Results";
const char* const PaymentsFile = "Payments";
const char* const SettlementFiles[] = {"Results", "Resultsbackup", "Payments", "Paymentsbackup"};

const char* copyName(const char* main, MoneyStore::Copy copy, const char* backup)
{
    return copy == MoneyStore::Copy::Main ? main : backup;
}

} // namespace

void appendPaymentTo(const std::string& path, const Payment& payment)
{
    cutTornTail(path);
    appendToFile(path, paymentRecord(payment));
}

std::optional<RaceInProgress> FileMoneyStore::readRaceInProgress() const
{
    return readNightFile(folder_.file(NightFile));
}

void FileMoneyStore::writeRaceInProgress(const RaceInProgress& night, const std::optional<RaceInProgress>&)
{
    // Titled by the operation that writes it (Close Betting, Next Race, ...).
    folder_.rewriteFile(NightFile, FileOp::None, {nightFields(night)});
    // The backup keeps the phase when Night is lost, copied over or edited
    // by hand; the start checks one against the other.
    try {
        folder_.rewriteFile(NightBackupFile, FileOp::None, {nightFields(night)});
    } catch (const FileError&) {
        // Night holds the change; the start takes the later of the two.
    }
}

FileRead<BetRecord> FileMoneyStore::readBets() const
{
    return readLedger(folder_.file("Bets"));
}

void FileMoneyStore::appendBets(const RaceIdentity&, const std::vector<BetRecord>& bets, const TurnStart*)
{
    writeBetRecords(folder_.files, bets);
}

ResultsRead FileMoneyStore::readResult(Copy copy) const
{
    return readResultsFile(folder_.file(copyName(ResultsFile, copy, "Resultsbackup")));
}

void FileMoneyStore::keepResult(const RaceIdentity& race, const PayoffInput& input)
{
    const std::vector<Field> record = resultsFields(race, input);
    for (const char* name : {ResultsFile, "Resultsbackup"}) {
        folder_.passStep(name);
        folder_.rewriteFile(name, FileOp::ResultsWrite, {record});
    }
}

PaymentsRead FileMoneyStore::readPayments(Copy copy) const
{
    return readPaymentsFile(folder_.file(copyName(PaymentsFile, copy, "Paymentsbackup")));
}

std::optional<FileError> FileMoneyStore::appendPayment(Payment& payment, const PayoffInput&)
{
    // On disk, synced, before the screen shows the winner paid.
    folder_.passStep(PaymentsFile);
    during(FileOp::PaymentsWrite, [&] { appendPaymentTo(folder_.file(PaymentsFile), payment); });
    try {
        folder_.passStep("Paymentsbackup");
        appendPaymentTo(folder_.file("Paymentsbackup"), payment);
    } catch (const FileError& e) {
        return e;
    }
    return std::nullopt;
}

void FileMoneyStore::appendLatePayment(const std::string& recordFolder, Payment& payment)
{
    // Kept in the race's own record, synced, before the screen shows it paid.
    folder_.passStep("Payments");
    during(FileOp::PaymentsWrite, [&] { appendPaymentTo(recordFolder + PaymentsFile, payment); });
}

std::vector<Payment> FileMoneyStore::catchUpBackups(const RaceIdentity& race)
{
    std::vector<Payment> caughtUp;
    // A kill between a file and its backup leaves the backup one step
    // behind: the main file is whole and the newer, so it is copied.
    try {
        const ResultsRead results = readResult(Copy::Main);
        if (results.result && belongsTo(results.result->race, race) &&
            (!fileExists(folder_.file("Resultsbackup")) ||
             readWholeFile(folder_.file("Resultsbackup")) != readWholeFile(folder_.file(ResultsFile))))
            copyFile(folder_.file(ResultsFile), folder_.file("Resultsbackup"));
        const PaymentsRead payments = readPayments(Copy::Main);
        const bool ofThisRace = std::all_of(payments.payments.begin(), payments.payments.end(),
                                            [&](const Payment& p) { return belongsTo(p.race, race); });
        if (!payments.missing && !payments.damagedRecord && ofThisRace) {
            const std::string text = readWholeFile(folder_.file(PaymentsFile));
            const std::string backup =
                fileExists(folder_.file("Paymentsbackup")) ? readWholeFile(folder_.file("Paymentsbackup")) : "";
            if (backup != text && text.rfind(backup, 0) == 0) {
                const std::size_t before = readPayments(Copy::Backup).payments.size();
                copyFile(folder_.file(PaymentsFile), folder_.file("Paymentsbackup"));
                caughtUp.assign(payments.payments.begin() +
                                    static_cast<std::ptrdiff_t>(std::min(before, payments.payments.size())),
                                payments.payments.end());
            }
        }
    } catch (const FileError&) {
        // The backups are caught up at the next start; paying checks both.
    }
    return caughtUp;
}

void FileMoneyStore::restoreFromBackups()
{
    for (const char* name : {ResultsFile, PaymentsFile}) {
        const std::string backup = folder_.file(name) + "backup";
        if (fileExists(backup)) copyFile(backup, folder_.file(name));
    }
}

void FileMoneyStore::removeSettlement()
{
    // Each was copied into the night's record (or a Kept folder) first.
    for (const char* name : SettlementFiles) {
        if (!fileExists(folder_.file(name))) continue;
        folder_.passStep(name);
        deleteFile(folder_.file(name));
    }
}

bool FileMoneyStore::holdsSettlement() const
{
    return fileExists(folder_.file(ResultsFile)) || fileExists(folder_.file(PaymentsFile));
}

} // namespace stridemark
