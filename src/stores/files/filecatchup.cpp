// What a start catches up of the files' copies once a transition cut off is
// finished: the result and payments of another race set aside, and each
// payment that one copy holds and the other lost put into both, told.

#include "stores/files/filenightstore.h"
#include "stores/files/settlementfiles.h"

#include "core/datafiles.h"

#include <string_view>

namespace stridemark {

namespace {

bool samePayment(const std::optional<Payment>& told, const Payment& p)
{
    return told && told->bettor == p.bettor && belongsTo(p.race, told->race);
}

std::string caughtUpNotice(const std::string& amount, const Payment& p, const std::string& where)
{
    return "The payment of " + amount + " to " + p.name + " for race " + std::to_string(p.race.number) + " (" + p.when +
           ") was in " + where + "Payments but not yet in " + (where.empty() ? "" : "its ") +
           "Paymentsbackup: it was written just before " +
           "the program stopped, or while the disk was full. The payment is on file, so " + p.name +
           " is no longer among the winners to pay: if " + p.name + " did not get the money, hand it over now.";
}

} // namespace

std::vector<std::string> FileNightStore::catchUpAtStart(const RaceIdentity& now, const std::optional<Payment>& toldAlready)
{
    std::vector<std::string> told;
    keepAsideFilesOfAnotherRace(told);
    for (const Payment& p : catchUpBackups(now))
        if (!samePayment(toldAlready, p)) told.push_back(caughtUpNotice(folder_.currency(p.amount), p, ""));
    catchUpRecordedPayments(toldAlready, told);
    return told;
}

void FileNightStore::keepAsideFilesOfAnotherRace(std::vector<std::string>& told)
{
    // Files copied in from another night or folder, or left from another
    // race: never paid from, never a reason to stop paying this race.
    std::optional<RaceInProgress> now;
    try {
        now = readRaceInProgress();
    } catch (const FileError&) {
        return;
    }
    if (!now) return; // a folder from before the Night file: its race is not known
    const auto ofAnother = [&](const char* name) -> std::optional<int> {
        if (std::string_view(name).starts_with("Results")) {
            const ResultsRead r = readResultsFile(folder_.file(name));
            if (r.result && !belongsTo(r.result->race, now->race)) return r.result->race.number;
            return std::nullopt;
        }
        const PaymentsRead p = readPaymentsFile(folder_.file(name));
        if (p.damagedRecord || p.payments.empty()) return std::nullopt;
        for (const Payment& payment : p.payments)
            if (belongsTo(payment.race, now->race)) return std::nullopt;
        return p.payments.front().race.number;
    };
    for (const char* name : {"Results", "Resultsbackup", "Payments", "Paymentsbackup"}) {
        std::optional<int> other;
        try {
            other = ofAnother(name);
        } catch (const FileError&) {
            continue;
        }
        if (!other) continue;
        std::string kept;
        try {
            kept = "it is kept as " + folder_.keepAside(name, ".other") + " in the data folder";
        } catch (const FileError& e) {
            kept = "it cannot be moved aside (" + std::to_string(e.code) + " " + e.description + ")";
        }
        const bool paymentsFile = std::string_view(name).starts_with("Payments");
        told.push_back(
            "The " + std::string(name) + " file held " + (paymentsFile ? "payments" : "the result") + " of " +
            (*other == now->race.number ? "another night's race " : "race ") + std::to_string(*other) +
            ", not of race " + std::to_string(now->race.number) + ", the race in progress: " + kept +
            ", and nothing is " + (paymentsFile ? "paid" : "worked out") + " from it." +
            (paymentsFile && now->phase == Phase::Official
                 ? " Check who has been paid in race " + std::to_string(now->race.number) +
                       " before paying anyone again."
                 : ""));
    }
}

void FileNightStore::catchUpRecordedPayments(const std::optional<Payment>& toldAlready, std::vector<std::string>& told)
{
    std::vector<RecordedEntry> races;
    try {
        races = keptRecord();
    } catch (const FileError&) {
        return; // told when the night report or the late winners read it
    }
    for (const RecordedEntry& r : races) {
        if (r.calledOff) continue;
        RecordedCatchUp done;
        try {
            done = catchUpRecordedPayments(r.folder, r.race);
        } catch (const FileError&) {
            continue; // paying the race reads both copies and says what is wrong
        }
        for (const Payment& p : done.intoBackup)
            if (!samePayment(toldAlready, p))
                told.push_back(caughtUpNotice(folder_.currency(p.amount), p, "the night's record's "));
        if (done.intoMain.empty()) continue;
        std::string names;
        for (const Payment& p : done.intoMain)
            names += (names.empty() ? "" : ", ") + p.name + " " + folder_.currency(p.amount);
        told.push_back("The Payments file of race " + std::to_string(r.race.number) +
                                  " in the night's record had lost what its Paymentsbackup holds (" + names +
                                  "): it is put back, so these winners are not paid again" +
                                  (done.kept.empty() ? "" : "; the file found is kept as " + r.folder + done.kept) +
                                  ".");
    }
}

} // namespace stridemark
