/*
 * Lays items out in fixed columns by padding a single string with blanks.
 */
#include "printzones.h"

namespace stridemark {

std::string zoneLine(const std::vector<std::string>& items)
{
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // A line of 3 characters is padded to 14, and one of exactly 14 to 28, so neighbours
            // never touch.
            const std::size_t next = (line.size() / PrintZoneWidth + 1) * PrintZoneWidth;
            line.append(next - line.size(), ' ');
        }
        line += items[i];
    }
    return line;
}

} // namespace stridemark
