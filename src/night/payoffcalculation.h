#pragma once

#include "core/racestate.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace stridemark {

// Columns of a bettor's row of winning stakes, after the bettor number.
enum StakeColumn { WinOnFirst, PlaceOnFirst, ShowOnFirst, PlaceOnSecond, ShowOnSecond, ShowOnThird };
inline constexpr int StakeColumns = 6;

struct WinningStakesRow {
    float bettor = 0; // b once the row has received a stake
    std::array<float, StakeColumns> stake{};
};

// What the results screen enters: the three finishers and the house
// percentage as typed.
struct PayoffInput {
    int winPost = 0, placePost = 0, showPost = 0;
    std::string housePercent;
};

// The pari-mutuel settlement of the race. Single precision where a result is
// stored, double precision for every intermediate: the rates printed on the
// winners report and paid out at the desk are these figures to the last bit,
// so the settlement is the same on every computer the race night runs on.
struct PayoffResult {
    Rows<WinningStakesRow, MaxBettors> winningStakes;
    float winStakeTotal = 0, placeStakeTotal = 0, showStakeTotal = 0;
    float winPool = 0, placePool = 0, showPool = 0;
    double houseAmount = 0;
    std::array<float, StakeColumns> finisherMoney{}; // M1W M1P M1S M2P M2S M3S
    std::array<float, StakeColumns> rates{};         // WinWin WinPlace WinShow PlacePlace PlaceShow ShowShow
    bool noWinners = false;
    float paidTotal = 0; // paid to winners so far, in whole cents (never the house's share)
};

// True when all three finishers are posts 1..21.
bool finishersEntered(const PayoffInput& input);

// Settles the race from the Bets file's records. Throws FileError: 9 for a
// post outside 1..21 or a winning bettor number outside 1..200, 13 for a house
// percentage that is not a number.
PayoffResult calculatePayoffs(const PayoffInput& input, const RaceState& race, const std::vector<BetRecord>& bets);

// The house percentage typed by the operator; error 13 when it is not a number.
double housePercent(const std::string& text);

// The house percentage as the operator may type it: a number from 0 to 100,
// blanks around it and a trailing "%" allowed ("10%", " 12.5 "); an empty box
// is 0. The number alone, or nothing when the text is not such a percentage.
std::optional<std::string> typedHousePercent(const std::string& typed);

// A winning bettor: the six stakes summed in single precision are not 0.
bool isWinningBettor(const WinningStakesRow& row);

// The six stakes times their rates, in double precision, stored single.
float bettorPayoff(const WinningStakesRow& row, const std::array<float, StakeColumns>& rates);

// What paying one winner shows: the six amounts, the three row totals from
// amounts rounded to four decimals, and the amount to pay.
struct WinnerPayment {
    std::array<float, StakeColumns> amounts{};
    float firstTotal = 0, secondTotal = 0, thirdTotal = 0;
    float amountToPay = 0;
};
WinnerPayment payWinner(const WinningStakesRow& row, const std::array<float, StakeColumns>& rates);

} // namespace stridemark
