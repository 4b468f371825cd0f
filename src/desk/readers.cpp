/*
 * Makes blank card rows and checks pools; row i is post i + 1, so 0 means none bad.
 */
#include "readers.h"

namespace stridemark {

HorseRow blankCardRow(int post)
{
    return {std::to_string(post), "0", " ", " "};
}

int firstBadPool(const std::vector<HorseRow>& card)
{
    for (std::size_t i = 0; i < card.size(); ++i)
        if (!isPoolDigit(card[i].pool)) return static_cast<int>(i) + 1;
    return 0;
}

} // namespace stridemark
