#pragma once

// A night whose receipts are scanned: the serial of a bettor's receipt.

#include "nightfixture.h"

#include "printing/receiptserial.h"

namespace stridemark::racetest {

class Scanning : public Night {
protected:
    // The serial of the bettor's last receipt of the race in progress.
    std::string serialOf(const std::string& name)
    {
        const ReceiptBookRead book = race->store().readReceipts();
        const RaceIdentity now = race->gate().inProgress().race;
        for (auto r = book.receipts.rbegin(); r != book.receipts.rend(); ++r)
            if (r->name == name && r->race == now) return serialText({*book.night, r->race.number, r->number});
        ADD_FAILURE() << "no receipt of " << name;
        return {};
    }
    ScannedReceipt::Outcome scanned(const std::string& serial) { return race->receipts().scan(serial).outcome; }
};

} // namespace stridemark::racetest
