/*
 * Two plain switches over Transition::Kind, one for the wording and one for the operation; a new
 * kind needs a case in both.
 */
#include "transition.h"

namespace stridemark {

std::string transitionName(Transition::Kind kind)
{
    switch (kind) {
    case Transition::Kind::NextRace: return "Next Race";
    case Transition::Kind::CallOff: return "Clear/Refund All Bets";
    case Transition::Kind::Initialize: return "Initialize Files";
    }
    // Reached only by a value outside the three kinds, since every case returns.
    return "";
}

FileOp transitionOp(Transition::Kind kind)
{
    switch (kind) {
    case Transition::Kind::NextRace: return FileOp::NextRace;
    case Transition::Kind::CallOff: return FileOp::CallOff;
    case Transition::Kind::Initialize: return FileOp::Initialize;
    }
    return FileOp::Initialize;
}

} // namespace stridemark
