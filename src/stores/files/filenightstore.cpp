#include "stores/files/filenightstore.h"
#include "stores/files/filesat.h"

#include "stores/files/betfiles.h"
#include "stores/files/settlementfiles.h"

#include "core/datafiles.h"
#include "stores/files/nightfile.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace stridemark {

namespace {

const char* const NightFile = "Night";
const char* const NightBackupFile = "Nightbackup";
const char* const ResultsFile = "Results";
const char* const PaymentsFile = "Payments";
const char* const SettlementFiles[] = {"Results", "Resultsbackup", "Payments", "Paymentsbackup"};

const char* copyName(const char* main, NightStore::Copy copy, const char* backup)
{
    return copy == NightStore::Copy::Main ? main : backup;
}

} // namespace

std::unique_ptr<NightInFolder> nightInFolder(const std::string& dir)
{
    return std::make_unique<FilesAt>(dir);
}

std::unique_ptr<NightStore> nightInDataFolder(RaceFolder& folder)
{
    return std::make_unique<FileNightStore>(folder);
}

void appendPaymentTo(const std::string& path, const Payment& payment)
{
    cutTornTail(path);
    appendToFile(path, paymentRecord(payment));
}

std::optional<RaceInProgress> FileNightStore::readRaceInProgress() const
{
    return readNightFile(folder_.file(NightFile));
}

void FileNightStore::writeRaceInProgress(const RaceInProgress& night, const std::optional<RaceInProgress>& expected)
{
    // Titled by the operation that writes it (Close Betting, Next Race, ...).
    folder_.rewriteFile(NightFile, FileOp::None, {nightFields(night)});
    // The backup keeps the phase when Night is lost, copied over or edited
    // by hand; the start checks one against the other.
    try {
        folder_.rewriteFile(NightBackupFile, FileOp::None, {nightFields(night)});
    } catch (const FileError&) {
        // The start takes the later phase of the two, so a change that only
        // Night holds may not survive it (a reopened betting would be
        // closed again): the change is not made, Night is put back, and the
        // operator is told. A start's own repair (nothing expected) stands
        // on Night alone.
        if (!expected) return;
        try {
            folder_.rewriteFile(NightFile, FileOp::None, {nightFields(*expected)});
        } catch (const FileError&) {
            // Night keeps the change; the start sorts the two out and says so.
        }
        throw;
    }
}

FileRead<BetRecord> FileNightStore::readBets() const
{
    // Read whole at every opening of a screen; parsed again only when it changed.
    return readLedger(folder_.file("Bets"), betsRead_);
}

void FileNightStore::appendBets(const RaceIdentity&, const std::vector<BetRecord>& bets, const TurnStart*,
                                bool takeBack)
{
    writeBetRecords(folder_.files, bets);
    if (!takeBack) return;
    // Takebacks names each record by its place in Bets: the ledger's count
    // before these records.
    const int first = folder_.state.betCount - 1;
    try {
        for (std::size_t i = 0; i < bets.size(); ++i)
            markTakenBack(folder_.file(TakebacksFile), first + static_cast<int>(i), bets[i]);
    } catch (const FileError&) {
        // The money is right all the same: the book counts it as bet and refunded.
    }
}

ResultsRead FileNightStore::readResultCopy(Copy copy) const
{
    return readResultsFile(folder_.file(copyName(ResultsFile, copy, "Resultsbackup")));
}

void FileNightStore::keepResult(const RaceIdentity& race, const PayoffInput& input)
{
    const std::vector<Field> record = resultsFields(race, input);
    for (const char* name : {ResultsFile, "Resultsbackup"}) {
        folder_.passStep(name);
        folder_.rewriteFile(name, FileOp::ResultsWrite, {record});
    }
}

PaymentsRead FileNightStore::readPaymentsCopy(Copy copy) const
{
    return readPaymentsFile(folder_.file(copyName(PaymentsFile, copy, "Paymentsbackup")));
}

std::optional<FileError> FileNightStore::appendPayment(Payment& payment, const PayoffInput&)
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

void FileNightStore::appendLatePayment(Payment& payment)
{
    const std::string recordFolder = recordFolderOf(payment.race);
    if (recordFolder.empty())
        throw FileError(errc::PathNotFound,
                        "Race " + std::to_string(payment.race.number) + " is not in the night's record.",
                        FileOp::PaymentsWrite);
    // Kept in the race's own record, synced, before the screen shows it
    // paid; its backup as this race's is, so that a Payments file that loses
    // a line, is replaced or removed never lets a winner be paid twice.
    folder_.passStep("Payments");
    during(FileOp::PaymentsWrite, [&] { appendPaymentTo(recordFolder + PaymentsFile, payment); });
    try {
        folder_.passStep("Paymentsbackup");
        appendPaymentTo(recordFolder + "Paymentsbackup", payment);
    } catch (const FileError&) {
        // The payment stands in Payments; the next start catches the backup up.
    }
}

namespace {

bool paysBettor(const std::vector<Payment>& payments, int bettor)
{
    return std::any_of(payments.begin(), payments.end(), [&](const Payment& p) { return p.bettor == bettor; });
}

// Written beside and renamed over: the file is whole, old or new, at any kill.
void replaceWhole(const std::string& path, const std::string& text)
{
    const std::string beside = path + ".new";
    if (fileExists(beside)) deleteFile(beside);
    appendToFile(beside, text);
    renameFile(beside, path);
}

} // namespace

FileNightStore::RecordedCatchUp FileNightStore::catchUpRecordedPayments(const std::string& recordFolder,
                                                                    const RaceIdentity& race)
{
    RecordedCatchUp done;
    const std::string mainPath = recordFolder + PaymentsFile;
    const std::string backupPath = recordFolder + "Paymentsbackup";
    const PaymentsRead main = readPaymentsFile(mainPath);
    const PaymentsRead backup = readPaymentsFile(backupPath);
    const auto ofRace = [&](const std::vector<Payment>& ps) {
        return std::all_of(ps.begin(), ps.end(), [&](const Payment& p) { return belongsTo(p.race, race); });
    };
    // A backup that cannot be trusted puts nothing back: reading the race's
    // book says what is wrong with it.
    if (backup.damagedRecord || !ofRace(backup.payments)) return done;
    const bool mainWhole = !main.missing && !main.damagedRecord && ofRace(main.payments);
    if (backup.missing) {
        // A record made before late payments had a backup.
        if (mainWhole && !main.payments.empty()) replaceWhole(backupPath, readWholeFile(mainPath));
        return done;
    }
    std::vector<Payment> mainOfRace;
    for (const Payment& p : main.payments)
        if (belongsTo(p.race, race)) mainOfRace.push_back(p);
    std::vector<Payment> all = backup.payments;
    for (const Payment& p : mainOfRace)
        if (!paysBettor(all, p.bettor)) {
            all.push_back(p);
            done.intoBackup.push_back(p);
        }
    for (const Payment& p : backup.payments)
        if (!paysBettor(mainOfRace, p.bettor)) done.intoMain.push_back(p);
    std::string text;
    for (const Payment& p : all) text += paymentRecord(p);
    if (done.intoMain.empty() && mainWhole) {
        if (!done.intoBackup.empty()) replaceWhole(backupPath, readWholeFile(mainPath));
        return done;
    }
    // Payments lost payments its backup holds, or holds what is not this
    // race's: the backup takes every payment first, the file found is
    // copied aside, and Payments is made of every payment. A kill at any
    // point leaves each payment in one copy at least.
    if (!done.intoBackup.empty()) replaceWhole(backupPath, text);
    if (!main.missing) {
        const std::string kept = keptAsidePath(mainPath, ".damaged");
        copyFile(mainPath, kept);
        done.kept = kept.substr(recordFolder.size());
    }
    replaceWhole(mainPath, text);
    return done;
}

std::vector<Payment> FileNightStore::catchUpBackups(const RaceIdentity& race)
{
    std::vector<Payment> caughtUp;
    // A kill between a file and its backup leaves the backup one step
    // behind: the main file is whole and the newer, so it is copied.
    try {
        const ResultsRead results = readResult();
        if (results.result && belongsTo(results.result->race, race) &&
            (!fileExists(folder_.file("Resultsbackup")) ||
             readWholeFile(folder_.file("Resultsbackup")) != readWholeFile(folder_.file(ResultsFile))))
            copyFile(folder_.file(ResultsFile), folder_.file("Resultsbackup"));
        const PaymentsRead payments = readPayments();
        const bool ofThisRace = std::all_of(payments.payments.begin(), payments.payments.end(),
                                            [&](const Payment& p) { return belongsTo(p.race, race); });
        if (!payments.missing && !payments.damagedRecord && ofThisRace) {
            const std::string text = readWholeFile(folder_.file(PaymentsFile));
            const std::string backup =
                fileExists(folder_.file("Paymentsbackup")) ? readWholeFile(folder_.file("Paymentsbackup")) : "";
            if (backup != text && text.rfind(backup, 0) == 0) {
                const std::size_t before = readPaymentsCopy(Copy::Backup).payments.size();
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

std::vector<Payment> FileNightStore::paidInRace(const RaceIdentity& race) const
{
    std::vector<Payment> paid;
    for (const Copy copy : {Copy::Main, Copy::Backup}) {
        for (const Payment& p : readPaymentsCopy(copy).payments)
            if (belongsTo(p.race, race)) paid.push_back(p);
        if (!paid.empty()) return paid;
    }
    return paid;
}

std::string FileNightStore::settlementProblem(const RaceInProgress& now) const
{
    return settlementProblemOf(readResult(), readPayments(), readPaymentsCopy(Copy::Backup), now);
}

bool FileNightStore::settlementBackupHelps(const RaceInProgress& now) const
{
    // What the files would hold once each backup that is there is copied
    // over its main file: offered only when that can be paid from.
    const ResultsRead resultsBackup = readResultCopy(Copy::Backup);
    const PaymentsRead paymentsBackup = readPaymentsCopy(Copy::Backup);
    const ResultsRead results = resultsBackup.missing ? readResult() : resultsBackup;
    const PaymentsRead payments = paymentsBackup.missing ? readPayments() : paymentsBackup;
    if (resultsBackup.missing && paymentsBackup.missing) return false;
    return settlementProblemOf(results, payments, payments, now).empty();
}

NightStore::BackupUsed
FileNightStore::useBackup(Backup which, const std::function<std::string(const std::vector<HorseRow>&)>& cardRefusal)
{
    if (which == Backup::Horses) {
        const FileRead<HorseRow> backup = stridemark::readCard(folder_.file("Horsesbackup"), FileOp::Restore);
        if (backup.missing) return {"There is no Horsesbackup file: Horses was left as it was.", {}};
        if (!backup.whole())
            return {"Horsesbackup cannot be read whole: Horses was left as it was, rather than replaced by part of a "
                    "card.",
                    {}};
        // Against the card as it stands; a damaged or missing Horses is
        // what the backup is for.
        const FileRead<HorseRow> now = stridemark::readCard(folder_.file("Horses"), FileOp::HorsesRead);
        if (std::string refusal = now.missing || !now.whole() ? std::string() : cardRefusal(backup.records);
            !refusal.empty())
            return {refusal + " Horses was left as it was.", {}};
    }
    BackupUsed used;
    switch (which) {
    case Backup::Bets:
        folder_.files.close(BetsChannel);
        folder_.files.close(BackupChannel);
        try {
            copyFile(folder_.file("Betsbackup"), folder_.file("Bets"));
        } catch (const FileError&) {
            // Bets must still reach the backup after a failed copy.
            folder_.files.openAppend(BackupChannel, folder_.file("Betsbackup"));
            throw;
        }
        folder_.files.openAppend(BackupChannel, folder_.file("Betsbackup"));
        folder_.betsUnreadable.clear(); // the next read of the ledger says
        used.done = "Bet file replaced with Betsbackup file";
        break;
    case Backup::Horses:
        folder_.files.close(WorkChannel);
        copyFile(folder_.file("Horsesbackup"), folder_.file("Horses"));
        used.done = "Horses file replaced with Horsesbackup file";
        break;
    case Backup::Bettors:
        folder_.files.close(WorkChannel);
        copyFile(folder_.file("Bettorsbackup"), folder_.file("Bettors"));
        used.done = "Bettors file replaced with Bettorsbackup file";
        break;
    case Backup::Settlement: {
        const bool results = fileExists(folder_.file("Resultsbackup"));
        const bool payments = fileExists(folder_.file("Paymentsbackup"));
        for (const char* name : {ResultsFile, PaymentsFile}) {
            const std::string backup = folder_.file(name) + "backup";
            if (fileExists(backup)) copyFile(backup, folder_.file(name));
        }
        used.done = results && payments ? "Results and Payments replaced with their backup files"
                    : results ? "Results replaced with Resultsbackup; there is no Paymentsbackup, so Payments was "
                                "left as it was"
                    : payments ? "Payments replaced with Paymentsbackup; there is no Resultsbackup, so Results was "
                                 "left as it was"
                               : "There is no Resultsbackup or Paymentsbackup: Results and Payments were left as they "
                                 "were";
        break;
    }
    }
    return used;
}

void FileNightStore::removeSettlement()
{
    // Each was copied into the night's record (or a Kept folder) first.
    for (const char* name : SettlementFiles) {
        if (!fileExists(folder_.file(name))) continue;
        folder_.passStep(name);
        deleteFile(folder_.file(name));
    }
}

bool FileNightStore::holdsSettlement() const
{
    return fileExists(folder_.file(ResultsFile)) || fileExists(folder_.file(PaymentsFile));
}

void FileNightStore::keepMovedRaceInProgress(const RaceInProgress& race, const RaceValues& values)
{
    const std::string& dataDir = folder_.state.dataDir;
    for (const char* name : {NightFile, NightBackupFile}) replaceWhole(dataDir + name, formatRecord(nightFields(race)));
    std::string text;
    std::string takenBack;
    for (std::size_t i = 0; i < values.bets.size(); ++i) {
        text += formatRecord(betRecordFields(values.bets[i]));
        if (i < values.takenBack.size() && values.takenBack[i])
            takenBack += takeBackRecord(static_cast<int>(i), values.bets[i]);
    }
    for (const char* name : {"Bets", "Betsbackup"}) replaceWhole(dataDir + name, text);
    const auto keepOrRemove = [&](const char* name, const std::string& records) {
        if (!records.empty())
            replaceWhole(dataDir + name, records);
        else if (fileExists(dataDir + name))
            deleteFileSynced(dataDir + name);
    };
    keepOrRemove(TakebacksFile, takenBack);
    const std::string result =
        values.result ? formatRecord(resultsFields(values.result->race, values.result->input)) : std::string();
    for (const char* name : {ResultsFile, "Resultsbackup"}) keepOrRemove(name, result);
    text.clear();
    for (const Payment& p : values.payments) text += paymentRecord(p);
    for (const char* name : {PaymentsFile, "Paymentsbackup"}) keepOrRemove(name, text);
}

ReceiptKeeper::Numbered FileNightStore::numberReceipt()
{
    Numbered numbered{countedReceipts() + 1, {}};
    try {
        // Beside and renamed: a kill part-way leaves the last count, never
        // an empty file that would number the receipts from 1 again.
        folder_.rewriteFile("Receipts", FileOp::BetsAppend, {{Field::numberField(numbered.number)}});
    } catch (const FileError& e) {
        numbered.notKept =
            "the receipts' count could not be written: " + std::to_string(e.code) + " " + e.description;
    }
    return numbered;
}

int FileNightStore::countedReceipts()
{
    const std::string path = folder_.file("Receipts");
    // Without its count, the numbering goes on from the night's receipts
    // themselves: a number given twice in a race would make a scan of the
    // first receipt find the second's bettor.
    const auto lastInBook = [this] {
        int last = 0;
        try {
            for (const KeptReceipt& r : readReceipts().receipts) last = std::max(last, r.number);
        } catch (const FileError&) {
        }
        return last;
    };
    std::string problem;
    try {
        if (!fileExists(path)) return lastInBook();
        const std::string text = readWholeFile(path);
        // Empty (emptied by hand, or a copy cut short): the numbering goes
        // on from the receipts kept, never from 1 again.
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) return lastInBook();
        RecordReader reader(text);
        const double last = reader.readNumber();
        if (last >= 0 && last <= MaxReceiptNumber && last == std::floor(last) && reader.atEnd())
            return static_cast<int>(last);
        problem = "it holds a number no receipt can have";
    } catch (const FileError& e) {
        problem = std::to_string(e.code) + " " + e.description;
    }
    // Kept aside so that the next receipts are numbered afresh and the
    // damaged count is not met again at every payment.
    std::string kept;
    try {
        kept = "It is kept as " + folder_.keepAside("Receipts") + " in the data folder, and the";
    } catch (const FileError&) {
        kept = "The";
    }
    const int last = lastInBook();
    folder_.notices.push_back(
        "The Receipts file, which numbers the receipts through the night, could not be read (" + problem + "). " +
        kept + " receipts are numbered " +
        (last == 0 ? std::string("from 1 again") : "on from the last receipt kept, " + std::to_string(last)) + ".");
    return last;
}

std::vector<std::string> FileNightStore::checkReceipts()
{
    countedReceipts(); // a damaged count is told now, not at a payment
    std::vector<std::string> told;
    checkReceiptBook(told);
    return told;
}

void FileNightStore::checkReceiptBook(std::vector<std::string>& told)
{
    const std::string path = folder_.file(ReceiptBookFile);
    const std::string scanNote = " Their winners are paid from the winners list on Pay Winners; new receipts begin "
                                 "a book of their own, which scans as before.";
    int counted = 0;
    try {
        if (fileExists(folder_.file("Receipts"))) {
            RecordReader reader(readWholeFile(folder_.file("Receipts")));
            const double n = reader.readNumber();
            if (n > 0 && n <= MaxReceiptNumber) counted = static_cast<int>(n);
        }
    } catch (const FileError&) {
        // A damaged count is told by countedReceipts.
    }
    if (!fileExists(path)) {
        // The number is kept before the receipt's line: the night's first
        // receipt cut off between them was never printed, and made no book.
        // A second number means the first receipt's line made the book.
        if (counted > 1)
            told.push_back("The Receiptbook file, where the pay desk's scanner finds tonight's receipts, is missing, "
                           "though " +
                           std::to_string(counted) + (counted == 1 ? " receipt was" : " receipts were") +
                           " printed tonight: a scan of one that carries a serial says it is not in tonight's "
                           "book." + scanNote);
        return;
    }
    ReceiptBookRead book;
    try {
        book = readReceiptBook(readWholeFile(path));
    } catch (const FileError&) {
        return; // told at the first receipt or scan that needs it
    }
    std::string why;
    if (!book.night && fileHoldsRecords(path)) {
        why = "its first line, the night's number that every receipt's serial carries, cannot be read";
    } else if (!book.receipts.empty()) {
        // Whose receipts: a book copied in from another night or folder holds
        // none of this night's races.
        std::set<std::string> races;
        try {
            if (const std::optional<RaceInProgress> now = readRaceInProgress()) races.insert(now->race.stamp);
            for (const RecordedEntry& r : keptRecord()) races.insert(r.race.stamp);
        } catch (const FileError&) {
            return;
        }
        const bool ours = std::any_of(book.receipts.begin(), book.receipts.end(),
                                      [&](const KeptReceipt& r) { return races.count(r.race.stamp) != 0; });
        if (!ours) why = "its receipts are of races of another night or folder";
    }
    if (why.empty()) return;
    std::string kept;
    try {
        kept = "It is kept as " + folder_.keepAside(ReceiptBookFile, why.rfind("its first", 0) == 0 ? ".damaged" : ".other") +
               " in the data folder.";
    } catch (const FileError& e) {
        kept = "It cannot be moved aside (" + std::to_string(e.code) + " " + e.description + ").";
    }
    told.push_back("The Receiptbook file, where the pay desk's scanner finds tonight's receipts, is not this night's "
                   "book as it stands: " +
                   why + ". " + kept +
                   (book.night ? "" : " Receipts printed tonight before this start cannot be scanned.") + scanNote);
}

std::optional<int> FileNightStore::lastReceiptNumber() const
{
    try {
        const std::string path = folder_.file("Receipts");
        if (!fileExists(path)) return 0;
        RecordReader reader(readWholeFile(path));
        const double last = reader.readNumber();
        return last >= 0 && last <= MaxReceiptNumber ? static_cast<int>(last) : 0;
    } catch (const FileError&) {
        return 0;
    }
}

void FileNightStore::continueReceiptsFrom(int last)
{
    if (last < 1 || last <= lastReceiptNumber().value_or(0)) return;
    replaceWhole(folder_.file("Receipts"), formatRecord(std::vector<Field>{Field::numberField(std::min(last, MaxReceiptNumber))}));
}

void FileNightStore::continueReceiptNight(int night)
{
    replaceWhole(folder_.file(ReceiptBookFile), receiptBookHead(night));
}

int FileNightStore::receiptNight()
{
    const std::string path = folder_.file(ReceiptBookFile);
    if (fileExists(path)) {
        const ReceiptBookRead book = readReceiptBook(readWholeFile(path));
        if (book.night) return *book.night;
        // A book whose first record is not the night's number was damaged:
        // kept aside whole, so that its receipts are not lost to a new book.
        if (fileHoldsRecords(path)) folder_.keepAside(ReceiptBookFile);
    }
    const int night = folder_.drawNightNumber();
    // Beside and renamed: a kill leaves no book without its night.
    during(FileOp::BetsAppend, [&] {
        const std::string beside = path + ".new";
        if (fileExists(beside)) deleteFile(beside);
        appendToFile(beside, receiptBookHead(night));
        renameFile(beside, path);
    });
    return night;
}

void FileNightStore::keepReceipt(const KeptReceipt& receipt)
{
    const std::string path = folder_.file(ReceiptBookFile);
    during(FileOp::BetsAppend, [&] {
        cutTornTail(path);
        appendToFile(path, receiptRecord(receipt));
    });
}

ReceiptBookRead FileNightStore::readReceipts() const
{
    const std::string path = folder_.file(ReceiptBookFile);
    if (!fileExists(path)) return {};
    return readReceiptBook(readWholeFile(path));
}

ReceiptBookRead FileNightStore::findReceipts(const ReceiptWanted& wanted) const
{
    const std::string path = folder_.file(ReceiptBookFile);
    if (!fileExists(path)) return {};
    return readReceiptBook(readWholeFile(path), wanted);
}

} // namespace stridemark
