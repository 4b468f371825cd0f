/*
 * Makes the stamps that tell races apart and turns a race's phase into its written name and back.
 */
#include "night/raceidentity.h"

#include "core/fileerror.h"
#include "core/recordform.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace stridemark {

std::string newRaceStamp()
{
    const auto now = std::chrono::system_clock::now();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    std::random_device random;
    // Continues at the end of the date text, overwriting its terminator. Local time can repeat
    // when the clocks go back; the random part still tells such stamps apart.
    std::snprintf(text + n, sizeof text - n, ".%09lld-%08x", static_cast<long long>(ns % 1000000000),
                  static_cast<unsigned>(random()));
    return text;
}

const char* phaseName(Phase phase)
{
    switch (phase) {
    case Phase::Betting: return "BETTING";
    case Phase::Closed: return "CLOSED";
    case Phase::Official: return "OFFICIAL";
    }
    return "BETTING";
}

std::optional<Phase> phaseFromName(const std::string& name)
{
    // Compares with phaseName, so both directions share one spelling. The match is exact, and a
    // new phase must be added to this list too.
    for (const Phase p : {Phase::Betting, Phase::Closed, Phase::Official})
        if (name == phaseName(p)) return p;
    return std::nullopt;
}

} // namespace stridemark
