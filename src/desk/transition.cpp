#include "transition.h"

namespace stridemark {

std::string transitionName(Transition::Kind kind)
{
    switch (kind) {
    case Transition::Kind::NextRace: return "Next Race";
    case Transition::Kind::CallOff: return "Clear/Refund All Bets";
    case Transition::Kind::Initialize: return "Initialize Files";
    }
    return "";
}

} // namespace stridemark
