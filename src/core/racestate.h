#pragma once

#include "rows.h"

#include <string>

namespace stridemark {

inline constexpr int PostCount = 21;
inline constexpr int RaceTotalRow = 22;
inline constexpr int MaxBettors = 200;
inline constexpr int MaxBets = 1000;
inline constexpr int DeletedBettor = 999;

enum PositionCode { Win = 1, Place = 2, Show = 3, Board = 4 };

struct HorseRow {
    std::string post;
    std::string pool; // one digit 0..9 as text; its numeric value is used as a number
    std::string saddle;
    std::string name;
};

struct BettorRow {
    int number = 0; // 0 unused, 999 deleted
    std::string name;
};

struct BetRecord {
    int bettor = 0;
    int post = 0;
    int code = 0;
    double amount = 0;
    bool operator==(const BetRecord&) const = default;
};

struct HorseTotalsRow {
    double win = 0, place = 0, show = 0, total = 0;
    std::string odds;
};

struct PoolRow {
    std::string number; // empty until a horse of that pool has been seen
    double money = 0;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The working memory of the one race that the program runs. The data files are
// the durable copy; screens refresh these tables from them when they open.
struct RaceState {
    Rows<HorseRow, PostCount> horseTable;
    Rows<BettorRow, MaxBettors> bettorList;
    int bettorCount = 0;
    Rows<BetRecord, MaxBets> betLedger;
    int betCount = 0;
    Rows<HorseTotalsRow, RaceTotalRow> horseTotals;
    Rows<PoolRow, 10> poolTable;
    std::array<Rgb, 10> poolColours{};
    std::string bannerText;
    std::string dataDir;
    std::string fileOpLabel;
    int currentBettorId = 0;
    std::string currentBettorName;

    void clearBettorList() { bettorList.fill(BettorRow{}); }
    void clearLedger() { betLedger.fill(BetRecord{}); }
    void clearHorseTotals() { horseTotals.fill(HorseTotalsRow{}); }
};

// Pool 0 cyan, 1 green, 2 yellow, 3 magenta, 4 to 9 red.
void fillPoolColours(RaceState& race);

// The numeric value of a pool text ("0".."9"); anything else is a type
// mismatch, as when a damaged Horses file holds a letter there.
int poolNumber(const std::string& poolText);

// The pool a horse runs in, for the screens that only group horses: a blank
// or damaged pool text counts as pool 0, the horse's own betting interest.
int poolValue(const std::string& poolText);

// True when the pool text is exactly one digit.
bool isPoolDigit(const std::string& poolText);

} // namespace stridemark
