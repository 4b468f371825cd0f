#pragma once

#include "desk/transition.h"

#include <optional>
#include <string>

namespace stridemark {

// Nothing when the file is missing or empty, or when it was cut off while it
// was written (then no step had begun).
std::optional<Transition> readTransitionFile(const std::string& path);
std::string transitionRecord(const Transition& t);

} // namespace stridemark
