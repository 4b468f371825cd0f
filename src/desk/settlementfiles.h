#pragma once

#include "night/payoffcalculation.h"
#include "night/raceidentity.h"
#include "night/settled.h"

#include "core/recordform.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

struct ResultsRead {
    std::optional<KeptResult> result;
    bool missing = false;
    bool damaged = false; // there, but not one whole record
};
ResultsRead readResultsFile(const std::string& path);
std::vector<Field> resultsFields(const RaceIdentity& race, const PayoffInput& input);

struct PaymentsRead {
    std::vector<Payment> payments;
    bool missing = false;
    // The first record (from 1) that does not read whole, before the last
    // line; 0 when every record is whole. A last record without its line end
    // was cut off while it was written and never shown as paid: it is not
    // damage, and not a payment.
    int damagedRecord = 0;
};
PaymentsRead readPaymentsFile(const std::string& path);
std::string paymentRecord(const Payment& payment);

// A payment under way, written down before its first record and removed
// once it is on file: a start that finds it tells the operator whether the
// payment was made, since the screen may never have shown it. One record:
// the payment, whether it is a late winner's (from the night's record), and
// a closing word (a file cut off while it was written never began).
struct PayingIntent {
    Payment payment;
    bool late = false;
};
inline const char* const PayingFile = "Paying";
std::string payingIntentText(const PayingIntent& intent);
// Nothing when the file is missing or cut off; error 13 when it is whole but
// cannot be read.
std::optional<PayingIntent> readPayingIntent(const std::string& path);

} // namespace stridemark
