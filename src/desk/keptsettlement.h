#pragma once

#include "night/settled.h"

#include <optional>
#include <vector>

namespace stridemark {

// The result and the payments as a store keeps them, with what it can say
// of a copy that is missing or damaged.
struct ResultsRead {
    std::optional<KeptResult> result;
    bool missing = false;
    bool damaged = false; // there, but not one whole record
};
struct PaymentsRead {
    std::vector<Payment> payments;
    bool missing = false;
    // The first record (from 1) that does not read whole, before the last
    // line; 0 when every record is whole. A last record without its line end
    // was cut off while it was written and never shown as paid: it is not
    // damage, and not a payment.
    int damagedRecord = 0;
};

} // namespace stridemark
