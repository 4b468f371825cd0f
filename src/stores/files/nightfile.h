#pragma once

// The Night file of the files store: the race in progress and its phase.

#include "night/raceidentity.h"

#include "core/recordform.h"

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// Nothing when the file is missing; error 13/62 when it cannot be read, and
// 6 when its race number is outside 1..999.
std::optional<RaceInProgress> readNightFile(const std::string& path);
// The one Night record: number, stamp, phase.
std::vector<Field> nightFields(const RaceInProgress& night);

} // namespace stridemark
