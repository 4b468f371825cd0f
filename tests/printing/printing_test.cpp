#include "printing/printzones.h"
#include "printing/refundlist.h"
#include "printing/receiptserial.h"
#include "printing/reports.h"
#include "core/barcodeline.h"

#include "core/money.h"

#include <gtest/gtest.h>

using namespace stridemark;

namespace {
std::string dollars(double v)
{
    return formatMoney(v, DollarsGrouped);
}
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
// collected now beside the bettor's whole stake; the serial at the foot, as
// bars and in fours.
TEST(Receipt, ListsTheBetListTheTotalAndWhatWasPaidNow)
{
    const auto lines = receiptLines({"Race Night", 12, "2026-12-15 20:00", 3, "1234567890123456"}, 5, "SMITH-JOHN",
                                    {"----------NEW BETS--------------"}, 15);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Race Night", "RACE 3   RECEIPT 12   2026-12-15 20:00", " ",
                                        "BET SUMMARY FOR SMITH-JOHN", " ", "HORSE              BET",
                                        "----------NEW BETS--------------", " ", "TOTAL BETS $15.00   PAID NOW $5.00",
                                        " ", barcodeLine("1234567890123456"), "SERIAL 1234 5678 9012 3456"}));
    EXPECT_EQ(barcodeOf(lines[10]), "1234567890123456");
    EXPECT_EQ(barcodeOf(lines[11]), std::nullopt);
}

// Every digit of a serial misread as any other, and every two neighbours
// swapped, fails the check: a misread scan or a slip of the fingers never
// reads as another receipt.
TEST(ReceiptSerial, TheCheckDigitCatchesEverySingleDigitErrorAndAdjacentSwap)
{
    const ReceiptSerial serials[] = {{0, 1, 1}, {123456, 7, 42}, {999999, 999, 999999}, {90817, 12, 100090}};
    for (const ReceiptSerial& serial : serials) {
        const std::string good = serialText(serial);
        ASSERT_EQ(good.size(), SerialDigits);
        const SerialRead read = readSerial(good);
        ASSERT_EQ(read.outcome, SerialRead::Outcome::Serial) << good;
        EXPECT_EQ(read.serial, serial);
        for (std::size_t i = 0; i < good.size(); ++i) {
            for (char d = '0'; d <= '9'; ++d) {
                if (d == good[i]) continue;
                std::string wrong = good;
                wrong[i] = d;
                EXPECT_EQ(readSerial(wrong).outcome, SerialRead::Outcome::BadCheck) << wrong;
            }
            if (i + 1 < good.size() && good[i] != good[i + 1]) {
                std::string swapped = good;
                std::swap(swapped[i], swapped[i + 1]);
                EXPECT_EQ(readSerial(swapped).outcome, SerialRead::Outcome::BadCheck) << swapped;
            }
        }
    }
}

TEST(ReceiptSerial, ReadsWhatAScannerOrAnOperatorTypes)
{
    const std::string good = serialText({123456, 7, 42});
    const struct {
        std::string typed;
        SerialRead::Outcome outcome;
    } cases[] = {
        {good, SerialRead::Outcome::Serial},
        {inFours(good), SerialRead::Outcome::Serial},        // as printed under the bars
        {"  " + good + "\r\n", SerialRead::Outcome::Serial}, // a scanner's line end
        {good.substr(0, 4) + "-" + good.substr(4), SerialRead::Outcome::Serial},
        {good.substr(1), SerialRead::Outcome::NotASerial}, // a digit short
        {good + "0", SerialRead::Outcome::NotASerial},     // one too many
        {"SMITH-JOHN", SerialRead::Outcome::NotASerial},
        {"12345678901234X6", SerialRead::Outcome::NotASerial},
        {"", SerialRead::Outcome::NotASerial},
    };
    for (const auto& c : cases) EXPECT_EQ(readSerial(c.typed).outcome, c.outcome) << c.typed;
    EXPECT_EQ(inFours(good).size(), 19U);
    // The night's number of a shared night is the same at every desk, and differs between nights.
    EXPECT_EQ(nightNumberOf("d41d8cd98f00b204e9800998ecf8427e"), nightNumberOf("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_NE(nightNumberOf("d41d8cd98f00b204e9800998ecf8427e"), nightNumberOf("0cc175b9c0f1b6a831c399e269772661"));
}
