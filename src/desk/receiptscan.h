#pragma once

#include "night/payoffcalculation.h"
#include "night/raceidentity.h"
#include "night/receiptbook.h"
#include "settlement.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

class NightStore;
class NightRecord;
class PhaseGate;
class RaceFolder;

// What a receipt's scan (or its serial typed by hand) found.
struct ScannedReceipt {
    enum class Outcome {
        Due,          // a winner not yet paid: the amount shows, Enter pays
        Paid,         // paid already (when and how much in the text)
        NoWinningBet, // the bettor's bets of that race did not win
        NotOfficial,  // the race's result is not official yet
        NoWinners,    // nobody backed the finishers: the race is to be refunded
        CalledOff,    // the race was called off: every bet refunded
        Refunded,     // the receipt's bets were taken back or refunded
        OtherNight,   // a receipt of another night
        BadCheck,     // the check digit says a digit was misread
        NotASerial,   // not sixteen digits
        NotFound,     // this night's number, but no such receipt kept
        Unreadable,   // the race's files (or the receipts') cannot be read
    } outcome = Outcome::NotASerial;
    // What the pay desk says, in full.
    std::string text;
    std::string digits; // the serial as read
    KeptReceipt receipt;
    bool lateRace = false; // a race of the night's record, not the race in progress
    std::optional<WinnerPayment> due;
    // The winning bets, one line each ("1st  3 SEA BREEZE   WIN $12.50").
    std::vector<std::string> winnings;
};

// The pay desk's scanner: a receipt's serial found in the night's receipts,
// its race (the race in progress or one of the night's record) and bettor
// looked up, and that bettor's winnings of the race paid once. Winnings are
// paid per bettor and race, as from the winners list: any receipt of the
// bettor for the race pays all of them.
class ReceiptScanner {
public:
    ReceiptScanner(RaceFolder& folder, NightStore& store, Settlement& settlement, NightRecord& night, PhaseGate& gate)
        : folder_(folder), store_(store), settlement_(settlement), night_(night), gate_(gate)
    {
    }

    ScannedReceipt scan(const std::string& typed);
    // Pays what scan found due (read again first: another desk may have
    // paid it since); the refusal says why not.
    WinnerPaid pay(const ScannedReceipt& scanned);

    // The receipts to reprint: the night's last one, or a bettor's of the
    // race in progress (their turns in order), each as first printed with a
    // line saying it is a reprint.
    // unkept: the desk's last receipt when it could not be kept (printed
    // without a serial); it is the one reprinted then, never the receipt
    // of another bettor kept before it.
    std::vector<std::vector<std::string>> lastReceipt(const std::optional<KeptReceipt>& unkept = std::nullopt);
    std::vector<std::vector<std::string>> receiptsOf(const std::string& name,
                                                     const std::optional<KeptReceipt>& unkept = std::nullopt);

private:
    RaceFolder& folder_;
    NightStore& store_;
    Settlement& settlement_;
    NightRecord& night_;
    PhaseGate& gate_;
};

} // namespace stridemark
