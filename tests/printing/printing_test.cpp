#include "printing/printzones.h"
#include "printing/refundlist.h"
#include "printing/reports.h"

#include "core/money.h"

#include <gtest/gtest.h>

using namespace stridemark;

namespace {
std::string dollars(double v) { return formatMoney(v, DollarsGrouped); }
} // namespace

TEST(PrintZones, ItemsStartAtTheNextZoneAfterTheItemBefore)
{
    EXPECT_EQ(zoneLine({"Horse(s)", "", "$WIN", "$PLACE"}), "Horse(s)                    $WIN          $PLACE");
    EXPECT_EQ(zoneLine({"WINNER", "", "AMOUNT"}).find("AMOUNT"), 28u);
    EXPECT_EQ(zoneLine({std::string(20, 'N'), "$7.00"}).find("$7.00"), 28u);
    EXPECT_EQ(zoneLine({std::string(14, 'N'), "x"}).find('x'), 28u); // a full zone moves on one more
    EXPECT_EQ(zoneLine({std::string(30, 'N'), "x"}).find('x'), 42u);
}

TEST(RefundList, HeadLinesAndTotal)
{
    EXPECT_EQ(refundListHead("REFUND BETS "),
              (std::vector<std::string>{"REFUND BETS ", " ", "Bettor Name                  Amount", " "}));
    EXPECT_EQ(refundLine("SMITH-JOHN", 7, dollars), "SMITH-JOHN                  $7.00");
    EXPECT_EQ(refundLine("A-VERY-LONG-BETTOR-NAME-INDEED", 1, dollars),
              "A-VERY-LONG-BETTOR-NAME-INDEED            $1.00");
    EXPECT_EQ(refundTotalLines(7, dollars), (std::vector<std::string>{" ", "TOTAL BETS $7.00"}));
}

TEST(BetList, LineColumns)
{
    EXPECT_EQ(betListLine("5", "LUCKY STAR", 2, "WIN"), "5  -LUCKY STAR     $02.00 TO WIN");
    EXPECT_EQ(betListLine(" 5", "LUCKY STAR", -2, "WIN"), " 5 -LUCKY STAR     $-02.00 TO WIN");
    EXPECT_EQ(betListLine(" 12", "SEA BREEZE", 0.75, "SHOW"), " 12-SEA BREEZE     $00.75 TO SHOW");
}

// The event, the race, the receipt's number and time on top; the money
// collected now beside the bettor's whole stake.
TEST(Receipt, ListsTheBetListTheTotalAndWhatWasPaidNow)
{
    const auto lines = receiptLines({"Race Night", 12, "2026-12-15 20:00", 3}, 5, "SMITH-JOHN",
                                    {"----------NEW BETS--------------"}, 15);
    EXPECT_EQ(lines, (std::vector<std::string>{"Race Night", "RACE 3   RECEIPT 12   2026-12-15 20:00", " ",
                                               "BET SUMMARY FOR SMITH-JOHN", " ", "HORSE              BET",
                                               "----------NEW BETS--------------", " ",
                                               "TOTAL BETS $15.00   PAID NOW $5.00"}));
}
