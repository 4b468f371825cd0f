#pragma once

#include "night/receiptbook.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// Where the night's receipts are kept and numbered: the receipt book and
// the scan read it, the turn's payment keeps each receipt before it prints.
class ReceiptKeeper {
public:
    virtual ~ReceiptKeeper() = default;

    // The next receipt's number, counted through the night: across
    // restarts, and across the desks of a shared night from their one count.
    // notKept: the number could not be kept, so the next receipt would take
    // it again; this one is then neither kept nor given a serial (a serial
    // given twice would pay one bettor's winnings to another). FileError:
    // no number at all (the desks' count cannot be reached).
    struct Numbered {
        int number = 0;
        std::string notKept;
    };
    virtual Numbered numberReceipt() = 0;
    // The last receipt number the count gave (0: none yet), and the count
    // carried on from a night's last number (a night moved in): a receipt
    // number never repeats within a night, wherever it is kept.
    virtual std::optional<int> lastReceiptNumber() const = 0;
    virtual void continueReceiptsFrom(int last) = 0;
    // What the operator is to be told of the receipts' count and book at a
    // start (lost or damaged while receipts were printed, or another
    // night's: set aside), rather than found out at the first scan.
    virtual std::vector<std::string> checkReceipts() { return {}; }

    // The night's number printed in every receipt's serial: drawn at the
    // night's first receipt and kept with its receipts on the single desk,
    // the night's identity's on a shared night. FileError when it cannot be
    // kept.
    virtual int receiptNight() = 0;
    // A night moved in keeps the number its receipts were printed with
    // (where the store does not keep it with the receipts themselves).
    virtual void continueReceiptNight(int night) { (void)night; }
    // Each receipt kept as made, synced, before it is printed, so that a
    // scan finds it and a reprint repeats it; the night's receipts in the
    // order they were made.
    virtual void keepReceipt(const KeptReceipt& receipt) = 0;
    virtual ReceiptBookRead readReceipts() const = 0;
    // The night's number and the receipts of that number in that race only
    // (more than one only where a count was lost), for a scan.
    virtual ReceiptBookRead findReceipts(const ReceiptWanted& wanted) const = 0;
};

} // namespace stridemark
