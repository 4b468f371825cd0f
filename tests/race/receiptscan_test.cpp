// Paying by a receipt's scan: each receipt's serial finds its race and
// bettor; a winner is paid once whichever of their receipts is scanned, and
// every other scan says why nothing is paid. On the files, and again on the
// server when built for it.

#include "scanfixture.h"

#include "printing/receiptserial.h"

#include <filesystem>

namespace stridemark {
namespace {

using racetest::Night;
using racetest::Scanning;
using Outcome = ScannedReceipt::Outcome;

TEST_F(Scanning, EachReceiptSaysWhetherItWinsHowMuchAndWhetherItWasPaid)
{
    race->setNightNumbers([] { return 424242; });
    betOnTheRace(); // SMITH-JOHN and BROWN-ANN win on 3, 4, 5; JONES-MARY does not
    const std::string smith = serialOf("SMITH-JOHN"), jones = serialOf("JONES-MARY"), brown = serialOf("BROWN-ANN");
    // The night's number of the store (drawn by the desk on the files, kept
    // by the server on a shared night) on every receipt of the night.
    EXPECT_EQ(readSerial(smith).serial.night, race->store().receiptNight());
    std::string misread = smith;
    misread[8] = misread[8] == '9' ? '0' : static_cast<char>(misread[8] + 1);
    const int night = readSerial(smith).serial.night;
    const struct {
        const char* what;
        std::string typed;
        Outcome outcome;
    } beforeTheResult[] = {
        {"a winner's receipt before the result", smith, Outcome::NotOfficial},
        {"a digit misread", misread, Outcome::BadCheck},
        {"a receipt of another night", serialText({(night + 1) % 1000000, 1, 1}), Outcome::OtherNight},
        {"a number no receipt has tonight", serialText({night, 1, 999}), Outcome::NotFound},
        {"a race the receipt was not for", serialText({night, 2, readSerial(smith).serial.receipt}), Outcome::NotFound},
        {"a name typed into the box", "SMITH-JOHN", Outcome::NotASerial},
    };
    for (const auto& c : beforeTheResult) EXPECT_EQ(scanned(c.typed), c.outcome) << c.what;

    race->openForBetting();
    race->settlement().settle({3, 4, 5, "10"});
    const ScannedReceipt win = race->receipts().scan(inFours(smith)); // typed from the receipt
    ASSERT_EQ(win.outcome, Outcome::Due) << win.text;
    ASSERT_TRUE(win.due);
    const std::optional<WinnerPayment> fromList = race->settlement().paymentDueTo("SMITH-JOHN");
    ASSERT_TRUE(fromList);
    EXPECT_EQ(win.due->amountToPay, fromList->amountToPay); // the winners list's figure
    EXPECT_EQ(win.winnings.size(), 1U);
    EXPECT_NE(win.text.find("SMITH-JOHN"), std::string::npos) << win.text;
    EXPECT_EQ(scanned(jones), Outcome::NoWinningBet);

    const WinnerPaid paid = race->receipts().pay(win);
    ASSERT_TRUE(paid.payment) << paid.refusal;
    EXPECT_EQ(paid.payment->amountToPay, win.due->amountToPay);
    const std::vector<Payment> payments = race->settlement().paymentsOfRace(race->gate().inProgress().race);
    ASSERT_EQ(payments.size(), 1U);
    const ScannedReceipt again = race->receipts().scan(smith);
    EXPECT_EQ(again.outcome, Outcome::Paid);
    EXPECT_NE(again.text.find(payments[0].when), std::string::npos) << again.text; // when it was paid
    EXPECT_FALSE(race->receipts().pay(win).payment) << "paid twice on one receipt";
    EXPECT_EQ(race->settlement().paymentsOfRace(race->gate().inProgress().race).size(), 1U);

    // BROWN-ANN left unpaid: still paid by her receipt while race 2 takes bets.
    ASSERT_EQ(race->night().planNextRace().refusal, "");
    race->night().commitNextRace();
    turn("JONES-MARY", {{6, Win, 4}});
    const ScannedReceipt late = race->receipts().scan(brown);
    ASSERT_EQ(late.outcome, Outcome::Due) << late.text;
    EXPECT_TRUE(late.lateRace);
    ASSERT_TRUE(race->receipts().pay(late).payment);
    EXPECT_EQ(scanned(brown), Outcome::Paid);
    EXPECT_EQ(scanned(jones), Outcome::NoWinningBet);
    EXPECT_EQ(scanned(serialOf("JONES-MARY")), Outcome::NotOfficial);
    expectTheNightAddsUp("paid by scanning");
}

TEST_F(Scanning, ARefundedOrCalledOffReceiptPaysNothingAndSaysSo)
{
    // JONES-MARY's bet is refunded in a later turn; the race has winners.
    turn("SMITH-JOHN", {{3, Win, 10}});
    turn("JONES-MARY", {{3, Place, 10}});
    const std::string refunded = serialOf("JONES-MARY");
    race->desk().startTurn("JONES-MARY");
    ASSERT_EQ(race->desk().clearPriorBet(0).refund, 10);
    race->desk().payTurn();
    race->openForBetting();
    race->settlement().settle({3, 4, 5, "10"});
    EXPECT_EQ(scanned(refunded), Outcome::Refunded);
    ASSERT_EQ(race->night().planNextRace().refusal, "");
    race->night().commitNextRace();

    // Race 2 is called off: its receipts pay nothing.
    turn("BROWN-ANN", {{2, Win, 5}});
    const std::string calledOff = serialOf("BROWN-ANN");
    ASSERT_EQ(race->night().planClearAll().refusal, "");
    race->night().commitClearAll();
    EXPECT_EQ(scanned(calledOff), Outcome::CalledOff);
    expectTheNightAddsUp("refunded receipts");
}

// A scan reads whole only the records of its number and race: 1 of race 1
// is not 11 of race 1, nor 1 of race 11; a number given twice in a race is
// found twice (and the scan refuses to guess between them).
TEST(ReceiptBook, AScanReadsOnlyItsOwnNumberAndRace)
{
    const auto receipt = [](int number, int race, const char* name) {
        KeptReceipt r;
        r.number = number;
        r.race = {race, "stamp-" + std::to_string(race)};
        r.name = name;
        return receiptRecord(r);
    };
    const std::string text = receiptBookHead(424242) + receipt(1, 1, "A") + receipt(11, 1, "B") + receipt(1, 11, "C") +
                             receipt(21, 1, "D") + receipt(1, 1, "E") + receipt(1, 1, "F").substr(0, 9);
    const struct {
        ReceiptWanted wanted;
        std::vector<std::string> names;
    } cases[] = {
        {{1, 1}, {"A", "E"}}, // F was cut off while it was written: no receipt
        {{1, 11}, {"B"}},
        {{11, 1}, {"C"}},
        {{1, 2}, {}},
    };
    for (const auto& c : cases) {
        const ReceiptBookRead read = readReceiptBook(text, c.wanted);
        std::vector<std::string> names;
        for (const KeptReceipt& r : read.receipts) names.push_back(r.name);
        EXPECT_EQ(names, c.names) << c.wanted.race << "/" << c.wanted.number;
        EXPECT_EQ(read.night, 424242);
    }
    EXPECT_EQ(readReceiptBook(text).receipts.size(), 5U);
}

// A reprint is the same receipt: same number, same serial, said to be a reprint.
TEST_F(Scanning, AReprintCarriesTheSameSerial)
{
    turn("SMITH-JOHN", {{3, Win, 10}});
    turn("JONES-MARY", {{4, Win, 10}});
    turn("SMITH-JOHN", {{5, Show, 2}});
    const auto serialLine = [](const Document& d) { return d.back(); };
    const auto smiths = race->receipts().receiptsOf("SMITH-JOHN");
    ASSERT_EQ(smiths.size(), 2U);
    const auto last = race->receipts().lastReceipt();
    ASSERT_EQ(last.size(), 1U);
    EXPECT_EQ(serialLine(last[0]), serialLine(smiths[1]));
    EXPECT_EQ(serialLine(smiths[1]), "SERIAL " + inFours(serialOf("SMITH-JOHN")));
    EXPECT_EQ(last[0].at(1), "REPRINTED 2026-12-15 21:00");
    EXPECT_NE(serialLine(smiths[0]), serialLine(smiths[1]));
    EXPECT_TRUE(race->receipts().receiptsOf("BROWN-ANN").empty());
}

} // namespace
} // namespace stridemark
