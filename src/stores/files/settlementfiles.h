#pragma once

#include "desk/keptsettlement.h"
#include "night/payoffcalculation.h"
#include "night/raceidentity.h"
#include "night/settled.h"

#include "core/recordform.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// The Results and Payments files (and their backups) of the data folder
// and of each race of the night's record.
ResultsRead readResultsFile(const std::string& path);
std::vector<Field> resultsFields(const RaceIdentity& race, const PayoffInput& input);

PaymentsRead readPaymentsFile(const std::string& path);
std::string paymentRecord(const Payment& payment);

} // namespace stridemark
