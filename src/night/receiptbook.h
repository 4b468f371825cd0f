#pragma once

#include "night/raceidentity.h"

#include "printing/receiptserial.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// Receipt numbers have room for six digits on the receipt.
inline constexpr int MaxReceiptNumber = 999999;

// A receipt as it was made: what it was for and what it said, so that a scan
// of its serial finds the race and the bettor, and a reprint is the same
// receipt (same number, same serial).
struct KeptReceipt {
    int number = 0;
    RaceIdentity race;
    int bettor = 0;
    std::string name;
    std::string when;
    std::string banner;
    double collected = 0; // the money taken for this turn
    double total = 0;     // the bettor's bets on the race, this turn's included
    std::vector<std::string> betList;

    bool operator==(const KeptReceipt&) const = default;
};

// The night's receipts as the Receiptbook file of the data folder keeps
// them: the night's number (drawn once, printed on every serial), then one
// record a receipt, appended and synced as the receipt is made.
struct ReceiptBookRead {
    std::optional<int> night; // none: no book yet (or its first record is damaged)
    std::vector<KeptReceipt> receipts;
    // A record that does not read whole before the last line (damage, not a
    // receipt cut off by a kill); 0 when all read.
    int damagedRecord = 0;
};
inline const char* const ReceiptBookFile = "Receiptbook";
// A scan wants the receipts of one number in one race: only the records
// that begin with that number and race are read whole.
struct ReceiptWanted {
    int race = 0;
    int number = 0;
};
ReceiptBookRead readReceiptBook(const std::string& text, std::optional<ReceiptWanted> wanted = std::nullopt);
std::string receiptBookHead(int night);
std::string receiptRecord(const KeptReceipt& receipt);

// The receipt's lines as printed: the bets, the totals, the serial in
// digits and as a barcode (none without the night's number). reprinted: the
// time of a reprint, said at the top.
std::vector<std::string> receiptDocument(const KeptReceipt& receipt, std::optional<int> night,
                                         const std::string& reprinted = std::string());

// A night's number for the serials: six digits drawn at random.
int drawNightNumber();

} // namespace stridemark
