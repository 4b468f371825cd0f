/*
 * Groups a race's horses into betting interests by pool number, for the board and for the results.
 * Both groupings walk the posts from 1 up, pass over blank names and join pool mates with " / ",
 * so a coupled entry reads the same in both places. The race itself is only read.
 */
#include "night/bettinginterests.h"

#include <algorithm>
#include <array>

namespace stridemark {

namespace {

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

std::vector<BoardLine> boardLines(const RaceState& race)
{
    std::vector<BoardLine> lines;
    // Index into lines of the line each pool opened, -1 while it has none. The slots run 0 to 9,
    // so a pool number must stay within that range.
    std::array<int, 10> lineOfPool;
    lineOfPool.fill(-1);
    for (int h = 1; h <= PostCount; ++h) {
        const HorseRow& horse = race.horseTable(h);
        const std::string name = trimmed(horse.name);
        if (name.empty()) continue; // an empty post, or a scratched horse
        const int pool = poolValue(horse.pool);
        if (pool > 0 && lineOfPool[static_cast<std::size_t>(pool)] >= 0) {
            BoardLine& mates = lines[static_cast<std::size_t>(lineOfPool[static_cast<std::size_t>(pool)])];
            mates.saddles += " / " + trimmed(horse.saddle);
            mates.names += " / " + name;
            continue;
        }
        BoardLine line;
        line.post = h;
        line.saddles = trimmed(horse.saddle);
        line.names = name;
        line.odds = race.horseTotals(h).odds;
        // A pool's money is taken once, when its first named horse opens the line; later mates add
        // only their text.
        line.money = pool > 0 ? race.poolTable(pool).money : race.horseTotals(h).total;
        line.pool = pool;
        if (pool > 0) lineOfPool[static_cast<std::size_t>(pool)] = static_cast<int>(lines.size());
        lines.push_back(line);
    }
    double most = 0;
    // The exact comparison below works because most is a copy of one of these values. Ties share
    // the mark: 50, 50 and 20 give two favourites.
    for (const BoardLine& l : lines) most = std::max(most, l.money);
    if (most > 0)
        for (BoardLine& l : lines) l.favourite = l.money == most;
    return lines;
}

Finisher finisherWithPoolMates(const RaceState& race, int post)
{
    Finisher f;
    if (post < 1 || post > PostCount) return f;
    const int pool = poolValue(race.horseTable(post).pool);
    for (int h = 1; h <= PostCount; ++h) {
        // Without a pool the post matches only itself; comparing pool numbers would join all the
        // unpooled horses.
        const bool mate = pool > 0 ? poolValue(race.horseTable(h).pool) == pool : h == post;
        if (!mate || trimmed(race.horseTable(h).name).empty()) continue;
        f.saddles += (f.saddles.empty() ? "" : " / ") + trimmed(race.horseTable(h).saddle);
        f.names += (f.names.empty() ? "" : " / ") + trimmed(race.horseTable(h).name);
    }
    return f;
}

std::string poolMatesText(const RaceState& race, int post)
{
    const int pool = post >= 1 && post <= PostCount ? poolValue(race.horseTable(post).pool) : 0;
    if (pool <= 0) return {};
    // Written as the board writes a coupled entry: one form everywhere.
    const Finisher mates = finisherWithPoolMates(race, post);
    return mates.saddles + "  " + mates.names;
}

} // namespace stridemark
