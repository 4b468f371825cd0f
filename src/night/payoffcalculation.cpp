/*
 * Settles a race by pari-mutuel rules and works out what a winner is paid. Bets are first sorted
 * into six winning-stake columns, whose totals decide how the pools are shifted; the shifted pools
 * divided by the money on each finisher give the rates, and the house percentage is taken off
 * last. Stakes, finisher money and rates all use the column order of StakeColumn, so the same
 * index must mean the same column in all three. Payments are then a bettor's stakes times the
 * rates.
 */
#include "night/payoffcalculation.h"

#include "core/money.h"
#include "core/recordform.h"

namespace stridemark {

namespace {

enum Sign { Zero, Plus, Negative };

// A value that is not a number fails both comparisons and counts as Negative, so it matches no
// case in shiftPools and gets no rate in computeRates.
Sign signOf(float v)
{
    return v > 0 ? Plus : v == 0 ? Zero : Negative;
}

float single(double v)
{
    return static_cast<float>(v);
}

int horsePool(const RaceState& race, int post)
{
    return poolValue(race.horseTable(post).pool);
}

// Adds in double and rounds to single after each bet, so the order of the bets can affect the last
// bit. The amount keeps its sign: a minus record lowers both the bettor's stake and the total.
void addStake(PayoffResult& r, int bettor, StakeColumn column, float amount, float& stakeTotal)
{
    WinningStakesRow& row = r.winningStakes(bettor);
    row.stake[column] = single(double(row.stake[column]) + amount);
    row.bettor = static_cast<float>(bettor);
    stakeTotal = single(double(stakeTotal) + amount);
}

// One bet can land in several columns. When one pool holds both first and second, a place bet of
// 10 is entered under PlaceOnFirst and PlaceOnSecond and adds 20 to placeStakeTotal; shiftPools
// looks only at the sign of that total.
void collectStakes(PayoffResult& r, const PayoffInput& in, const RaceState& race, const BetRecord& bet)
{
    const int h = bet.post;
    if (h < 1 || h > PostCount) throwFileError(errc::IndexOutOfRange);
    const float a = single(bet.amount);
    const int c = bet.code;
    const int b = bet.bettor;
    const int winPool = horsePool(race, in.winPost);
    const int placePool = horsePool(race, in.placePost);
    const int showPool = horsePool(race, in.showPost);
    const int pool = horsePool(race, h);
    if (winPool > 0 && pool == winPool) {
        if (c == Win) addStake(r, b, WinOnFirst, a, r.winStakeTotal);
        if (c == Place) addStake(r, b, PlaceOnFirst, a, r.placeStakeTotal);
        if (c == Show) addStake(r, b, ShowOnFirst, a, r.showStakeTotal);
    }
    if (placePool > 0 && pool == placePool) {
        if (c == Place) addStake(r, b, PlaceOnSecond, a, r.placeStakeTotal);
        if (c == Show) addStake(r, b, ShowOnSecond, a, r.showStakeTotal);
    }
    if (showPool > 0 && pool == showPool && c == Show) addStake(r, b, ShowOnThird, a, r.showStakeTotal);
    // A pooled horse has been matched through its pool already. Going on would count its stake a
    // second time when it is the finisher itself.
    if (pool != 0) return;
    if (h == in.winPost) {
        if (c == Win) addStake(r, b, WinOnFirst, a, r.winStakeTotal);
        if (c == Place) addStake(r, b, PlaceOnFirst, a, r.placeStakeTotal);
        if (c == Show) addStake(r, b, ShowOnFirst, a, r.showStakeTotal);
    }
    if (h == in.placePost) {
        if (c == Place) addStake(r, b, PlaceOnSecond, a, r.placeStakeTotal);
        if (c == Show) addStake(r, b, ShowOnSecond, a, r.showStakeTotal);
    }
    if (h == in.showPost && c == Show) addStake(r, b, ShowOnThird, a, r.showStakeTotal);
}

// Pools that no finisher carries a stake in are shared out to the others.
void shiftPools(PayoffResult& r)
{
    // Three Plus signs match no case and leave the pools alone, as does any Negative. With 100, 60
    // and 40 in the win, place and show pools and no stake on the winner to win, half of the 100
    // goes to each of the others: 0, 110 and 90.
    const Sign w = signOf(r.winStakeTotal), p = signOf(r.placeStakeTotal), s = signOf(r.showStakeTotal);
    const double W = r.winPool, P = r.placePool, S = r.showPool;
    if (w == Zero && p == Plus && s == Plus) {
        r.placePool = single(W / 2 + P);
        r.showPool = single(W / 2 + S);
        r.winPool = 0;
    } else if (w == Zero && p == Zero && s == Plus) {
        r.showPool = single(W + P + S);
        r.winPool = r.placePool = 0;
    } else if (w == Zero && p == Plus && s == Zero) {
        r.placePool = single(W + P + S);
        r.winPool = r.showPool = 0;
    } else if (w == Zero && p == Zero && s == Zero) {
        // The pools stay as they were, and calculatePayoffs returns on this flag before any rate
        // is worked out.
        r.noWinners = true;
    } else if (w == Plus && p == Zero && s == Zero) {
        r.winPool = single(W + P + S);
        r.placePool = r.showPool = 0;
    } else if (w == Plus && p == Plus && s == Zero) {
        r.winPool = single(S / 2 + W);
        r.placePool = single(S / 2 + P);
        r.showPool = 0;
    } else if (w == Plus && p == Zero && s == Plus) {
        r.winPool = single(P / 2 + W);
        r.showPool = single(P / 2 + S);
        r.placePool = 0;
    }
}

// Money on a finisher in one position: its whole pool's money when it runs in
// a pool, else its own, summed from 0 in post order.
float finisherMoney(const RaceState& race, int post, double HorseTotalsRow::*column)
{
    const int pool = horsePool(race, post);
    if (pool <= 0) return single(race.horseTotals(post).*column);
    float sum = 0;
    for (int h = 1; h <= PostCount; ++h)
        if (horsePool(race, h) == pool) sum = single(double(sum) + single(race.horseTotals(h).*column));
    return sum;
}

// A rate is what one unit of stake brings back. A place pool of 300 with 100 on the first horse
// and 50 on the second is halved, giving rates of 1.5 and 3; with no money on the second, the
// first takes all 300 at a rate of 3. The bindings are references in column order, so assigning to
// them fills r.rates directly.
void computeRates(PayoffResult& r)
{
    auto& [m1w, m1p, m1s, m2p, m2s, m3s] = r.finisherMoney;
    auto& [winWin, winPlace, winShow, placePlace, placeShow, showShow] = r.rates;
    if (m1w > 0)
        winWin = single(double(r.winPool) / m1w);
    else if (m1w == 0)
        winWin = 0;

    const Sign a = signOf(m1p), b = signOf(m2p);
    // Negative money on either finisher leaves both place rates at their initial 0. A finisher
    // with no money gets 0 without a division.
    if (a != Negative && b != Negative) {
        const double pool = r.placePool;
        const double share = (a == Plus && b == Plus) ? pool / 2 : pool;
        winPlace = a == Plus ? single(share / m1p) : 0;
        placePlace = b == Plus ? single(share / m2p) : 0;
    }

    const Sign s1 = signOf(m1s), s2 = signOf(m2s), s3 = signOf(m3s);
    // The show pool follows the same rule over three finishers: 90 is split into 30 each when all
    // have money, 45 each when two have.
    if (s1 != Negative && s2 != Negative && s3 != Negative) {
        const int finishers = (s1 == Plus) + (s2 == Plus) + (s3 == Plus);
        const double share = finishers == 3   ? double(r.showPool) / 3
                             : finishers == 2 ? double(r.showPool) / 2
                                              : double(r.showPool);
        winShow = s1 == Plus ? single(share / m1s) : 0;
        placeShow = s2 == Plus ? single(share / m2s) : 0;
        showShow = s3 == Plus ? single(share / m3s) : 0;
    }
}

} // namespace

bool finishersEntered(const PayoffInput& in)
{
    auto valid = [](int post) { return post >= 1 && post <= PostCount; };
    return valid(in.winPost) && valid(in.placePost) && valid(in.showPost);
}

// Checks only that the text is a number; the range 0 to 100 is enforced by typedHousePercent.
double housePercent(const std::string& text)
{
    double value = 0;
    if (!parseNumber(text, value)) throwFileError(errc::TypeMismatch);
    return value;
}

// The blanks at the end are cut twice because one may stand before the percent sign: " 12.5 % "
// becomes " 12.5 %", then " 12.5 ", then "12.5 " and at last "12.5". A lone "%" counts as an empty
// box and gives "0".
std::optional<std::string> typedHousePercent(const std::string& typed)
{
    std::string text = typed;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text.back() == '%') text.pop_back();
    const auto first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string("0") : text.substr(first);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    double value = 0;
    // The range test is written as a negation so that a value that is not a number is refused too.
    if (!parseNumber(text, value) || !(value >= 0 && value <= 100)) return std::nullopt;
    return text;
}

// The race's totals must be filled from the same bets beforehand: the stakes come from the bet
// records, but the pools and the finishers' money are read from the race.
PayoffResult calculatePayoffs(const PayoffInput& in, const RaceState& race, const std::vector<BetRecord>& bets)
{
    PayoffResult r;
    for (const BetRecord& bet : bets) collectStakes(r, in, race, bet);

    const HorseTotalsRow& race22 = race.horseTotals(RaceTotalRow);
    r.winPool = single(race22.win);
    r.placePool = single(race22.place);
    r.showPool = single(race22.show);

    const double p = housePercent(in.housePercent);
    // Taken before the early return, so the house amount is set even when there are no winners. At
    // 10 percent, pools of 200 in all give 20.
    r.houseAmount = p / 100 * (double(r.winPool) + double(r.placePool) + double(r.showPool));

    shiftPools(r);
    if (r.noWinners) return r;

    r.finisherMoney = {finisherMoney(race, in.winPost, &HorseTotalsRow::win),
                       finisherMoney(race, in.winPost, &HorseTotalsRow::place),
                       finisherMoney(race, in.winPost, &HorseTotalsRow::show),
                       finisherMoney(race, in.placePost, &HorseTotalsRow::place),
                       finisherMoney(race, in.placePost, &HorseTotalsRow::show),
                       finisherMoney(race, in.showPost, &HorseTotalsRow::show)};
    computeRates(r);
    // The house's cut comes off each rate, not the pools, which therefore still hold the full
    // money afterwards. At 10 percent a rate of 1.5 becomes 1.35.
    for (float& rate : r.rates) rate = single((1 - housePercent(in.housePercent) / 100) * rate);
    r.paidTotal = 0; // nobody is paid by working out the payoff
    return r;
}

bool isWinningBettor(const WinningStakesRow& row)
{
    // A stake whose minus record cancels it sums to 0, so having a row does not by itself make a
    // winner.
    float sum = 0;
    for (float s : row.stake) sum += s;
    return sum != 0;
}

float bettorPayoff(const WinningStakesRow& row, const std::array<float, StakeColumns>& rates)
{
    double sum = 0;
    for (int i = 0; i < StakeColumns; ++i)
        sum += double(row.stake[static_cast<std::size_t>(i)]) * rates[static_cast<std::size_t>(i)];
    return single(sum);
}

WinnerPayment payWinner(const WinningStakesRow& row, const std::array<float, StakeColumns>& rates)
{
    WinnerPayment pay;
    // The amounts keep their unrounded products in single precision, while the totals are built
    // from whole ten-thousandths. A stake of 2 at 1.35 counts as 27000, which drops the noise of
    // the single-precision rate.
    std::array<std::int64_t, StakeColumns> rounded{};
    for (std::size_t i = 0; i < StakeColumns; ++i) {
        const double product = double(row.stake[i]) * double(rates[i]);
        pay.amounts[i] = single(product);
        rounded[i] = roundToTenThousandths(product);
    }
    // Sums of whole ten-thousandths in long double: exact for every real race,
    // and no overflow for the absurd rates a damaged Bets file can give.
    auto part = [&rounded](StakeColumn c) { return static_cast<long double>(rounded[static_cast<std::size_t>(c)]); };
    auto total = [](long double tenThousandths) { return single(double(tenThousandths / 10000.0L)); };
    pay.firstTotal = total(part(WinOnFirst) + part(PlaceOnFirst) + part(ShowOnFirst));
    pay.secondTotal = total(part(PlaceOnSecond) + part(ShowOnSecond));
    pay.thirdTotal = total(part(ShowOnThird));
    // Built from the three row totals as stored, so the amount to pay follows the figures shown
    // beside it; rounding again removes the noise of adding singles.
    const double sum = double(pay.firstTotal) + double(pay.secondTotal) + double(pay.thirdTotal);
    pay.amountToPay = total(static_cast<long double>(roundToTenThousandths(sum)));
    return pay;
}

} // namespace stridemark
