/*
 * Stamps a new race and turns the race in progress into record fields and back. nightFields gives
 * number, stamp and phase name in the order in which readNightFile takes them, so a change to one
 * must be made to the other.
 */
#include "raceidentity.h"

#include "core/filechannels.h"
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
    // Taken from the same reading of the clock as the date, so the fraction belongs to that
    // second.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    std::random_device random;
    // Written from where the date ended: 20250314-193005.004200000-00ab12cd is 34 characters, well
    // within the 64.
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
    // Compared with phaseName's own spelling, so the names are kept in one place; case counts.
    for (const Phase p : {Phase::Betting, Phase::Closed, Phase::Official})
        if (name == phaseName(p)) return p;
    return std::nullopt;
}

std::optional<RaceInProgress> readNightFile(const std::string& path)
{
    if (!fileExists(path)) return std::nullopt;
    const std::string text = readWholeFile(path);
    // A rewrite creates the file before it writes it beside and renames it:
    // an empty Night is a first write cut off, as good as none.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    RecordReader reader(text);
    RaceInProgress night;
    night.race.number = reader.readWhole();
    if (night.race.number < 1 || night.race.number > MaxRaceNumber) throwFileError(errc::Overflow);
    // A record holding the number alone is accepted: stamp and phase keep the defaults of
    // RaceInProgress.
    if (reader.atEnd()) return night;
    night.race.stamp = reader.readText();
    const std::optional<Phase> phase = phaseFromName(reader.readText());
    if (!phase || !reader.atEnd()) throwFileError(errc::TypeMismatch);
    night.phase = *phase;
    return night;
}

std::vector<Field> nightFields(const RaceInProgress& night)
{
    return {Field::numberField(night.race.number), Field::textField(night.race.stamp),
            Field::textField(phaseName(night.phase))};
}

} // namespace stridemark
