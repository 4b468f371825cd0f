#pragma once

#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// Which race a file belongs to: its number in the night and a stamp made when
// it began. Two races never share a stamp, so a file of another race is told
// apart from this race's however alike their bets are. A stamp of "" is a
// race begun before races carried stamps; its files carry none either.
// The races of one night are numbered 1..999: the folder of a race in the
// record and every printout have room for three digits.
inline constexpr int MaxRaceNumber = 999;

struct RaceIdentity {
    int number = 1;
    std::string stamp;

    bool operator==(const RaceIdentity&) const = default;
};

// A stamp that no other race of any night has: the time to the nanosecond
// and a random part.
std::string newRaceStamp();

// Where the race in progress stands. A race that began takes bets; the off
// closes the betting; CALCULATE PAYOFF makes the result official. Once the
// next race begins it is RECORDED in the night's record, or CALLED OFF when
// its bets were all refunded; those two belong to the record's Summary.
enum class Phase { Betting, Closed, Official };

const char* phaseName(Phase phase);
std::optional<Phase> phaseFromName(const std::string& name);

// The Night file: the race in progress and its phase. A Night file of one
// number (written before races had stamps and phases) reads as that race,
// unstamped, taking bets.
struct RaceInProgress {
    RaceIdentity race;
    Phase phase = Phase::Betting;

    bool operator==(const RaceInProgress&) const = default;
};

} // namespace stridemark
