/*
 * Matches records to races; without a recorded stamp, numbers go uncompared.
 */
#include "night/settled.h"

namespace stridemark {

bool belongsTo(const RaceIdentity& recorded, const RaceIdentity& race)
{
    if (recorded.stamp.empty()) return race.stamp.empty();
    return recorded == race;
}

} // namespace stridemark
