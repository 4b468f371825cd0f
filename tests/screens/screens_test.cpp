// The screens through the real widgets, driven as the operator would.

#include "scenario/scenariorunner.h"
#include "screens/board/frmboard.h"
#include "screens/screen.h"

#include "../core/tempfolder.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

using namespace stridemark;

class Screens : public ::testing::Test {
protected:
    TempFolder folder;
    std::unique_ptr<ScenarioRunner> runner;

    void start(const std::string& bets = "")
    {
        folder.write("Init", "\"Night\",\"" + folder.path() + "\"\r\n");
        std::string horses;
        for (int p = 1; p <= 21; ++p)
            horses += "\"" + std::to_string(p) + "\",\"0\",\"" + std::to_string(p) + "\",\"HORSE " + std::to_string(p) +
                      "\"\r\n";
        folder.write("Horses", horses);
        folder.write("Bettors", "1,\"SMITH-JOHN\"\r\n");
        folder.write("Bets", bets);
        folder.write("Betsbackup", bets);
        runner = std::make_unique<ScenarioRunner>(QString::fromStdString(folder.path()), Transcript::Sink{});
    }
    void run(const QStringList& lines)
    {
        for (const QString& line : lines)
            ASSERT_TRUE(runner->runLine(line)) << qPrintable(line) << " " << qPrintable(runner->transcript().failure());
    }
    QStringList transcript() const { return runner->transcript().lines(); }
};

TEST_F(Screens, RaceCardShowsAllTwentyOnePostsOnASmallDisplay)
{
    start();
    runner->window().resize(1366, 768);
    run({QStringLiteral("click cmdenterhorses")});
    QApplication::processEvents();
    auto* last = runner->window().frontScreen()->findChild<QLineEdit*>(QStringLiteral("txthorse(20)"));
    ASSERT_NE(last, nullptr);
    const QPoint bottom = last->mapTo(&runner->window(), QPoint(0, last->height()));
    EXPECT_LE(bottom.y(), 768);
    EXPECT_GE(last->height(), 18);
}

// Every row of the main menu, the Close Betting row among them, and the
// notice under them fit a 768-line display: a taller menu stretches the
// window past the screen's bottom, and every screen opened after it too.
TEST_F(Screens, MainMenuFitsASmallDisplay)
{
    start();
    runner->window().resize(1366, 768);
    QApplication::processEvents();
    EXPECT_LE(runner->window().minimumSizeHint().height(), 768);
    EXPECT_EQ(runner->window().height(), 768);
    auto* exit = runner->window().frontScreen()->findChild<QWidget*>(QStringLiteral("cmdexit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_LE(exit->mapTo(&runner->window(), QPoint(0, exit->height())).y(), 768);
}

TEST_F(Screens, PlacedBetIsInBothFilesWhenTheClickReturns)
{
    start();
    run({QStringLiteral("click cmdbet"), QStringLiteral("pick cbobettor SMITH-JOHN"), QStringLiteral("click cmdhorse7"),
         QStringLiteral("click cmdshow"), QStringLiteral("click cmd075"), QStringLiteral("click cmddone")});
    EXPECT_EQ(folder.read("Bets"), "1,7,3,.75\r\n");
    EXPECT_EQ(folder.read("Betsbackup"), "1,7,3,.75\r\n");
}

TEST_F(Screens, FullRaceRefusesABetBeforeWritingAnything)
{
    std::string bets;
    for (int i = 0; i < 998; ++i) bets += "1,1,1,1\r\n";
    start(bets);
    run({QStringLiteral("click cmdbet"), QStringLiteral("pick cbobettor SMITH-JOHN"), QStringLiteral("click cmdhorse2"),
         QStringLiteral("click cmdboard"), QStringLiteral("click cmd100"), QStringLiteral("click cmddone")});
    EXPECT_TRUE(transcript().last().startsWith(QStringLiteral("MSG Bet | This race holds the most bets it can")));
    EXPECT_EQ(folder.read("Bets"), bets);
    run({QStringLiteral("click cmdwin"), QStringLiteral("click cmddone"), QStringLiteral("click cmdhorse3"),
         QStringLiteral("click cmdwin"), QStringLiteral("click cmd100"), QStringLiteral("click cmddone")});
    EXPECT_EQ(folder.read("Bets"), bets + "1,2,1,1\r\n1,3,1,1\r\n");
    EXPECT_EQ(folder.read("Betsbackup"), folder.read("Bets"));
}

TEST_F(Screens, UnpaidTurnKeepsTheOperatorOnTheBettingScreen)
{
    start();
    run({QStringLiteral("click cmdbet"), QStringLiteral("pick cbobettor SMITH-JOHN"), QStringLiteral("click cmdhorse1"),
         QStringLiteral("click cmdwin"), QStringLiteral("click cmd500"), QStringLiteral("click cmddone"),
         QStringLiteral("click Command1"), QStringLiteral("dblclick txtbanner"), QStringLiteral("screen")});
    const QStringList lines = transcript();
    EXPECT_EQ(lines.count(QStringLiteral("MSG Bet | Must pay cashier first | OK -> OK")), 2);
    EXPECT_EQ(lines.last(), QStringLiteral("SCREEN frmaltbet"));
}

TEST_F(Screens, ReadOnlyBetsFileGivesTheErrorReportAndShowsNoUnwrittenBet)
{
    start();
    run({QStringLiteral("click cmdbet"), QStringLiteral("pick cbobettor SMITH-JOHN")});
    runner->session().race.channels().close(1); // as when the folder went away under the open screen
    run({QStringLiteral("click cmdhorse1"), QStringLiteral("click cmdwin"), QStringLiteral("click cmd500"),
         QStringLiteral("click cmddone"), QStringLiteral("list lstbetsprior")});
    EXPECT_TRUE(transcript().contains(QStringLiteral("MSG Bets Append |  52 Bad file name or number | OK -> OK")));
    EXPECT_EQ(transcript().last(), QStringLiteral("ITEM lstbetsprior | ----------NEW BETS--------------"));
    EXPECT_EQ(folder.read("Bets"), "");
}

// The refund is told only once its minus bet is on disk: with Bets gone
// unwritable the operator gets the error report, not "Refund".
TEST_F(Screens, ClearedBetIsRefundedOnlyAfterItsMinusBetIsWritten)
{
    start("1,3,1,10\r\n");
    run({QStringLiteral("click cmdbet"), QStringLiteral("pick cbobettor SMITH-JOHN")});
    std::filesystem::remove(folder.path() + "Bets");
    std::filesystem::create_directory(folder.path() + "Bets");
    run({QStringLiteral("pick lstbetsprior #0"), QStringLiteral("answer OK"), QStringLiteral("click cmdclear"),
         QStringLiteral("show txttotalprior")});
    const QStringList lines = transcript();
    EXPECT_FALSE(lines.filter(QStringLiteral("MSG Refund bet")).size()) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("MSG Bets Append |  75 Path/File access error | OK -> OK")))
        << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.last(), QStringLiteral("SHOW txttotalprior | $10.00 | visible | #FFFFFF"));
    EXPECT_EQ(folder.read("Betsbackup"), "1,3,1,10\r\n");
}

// A refund list is printed only for a clear that happened: cancelled at
// "Press OK to clear bets", nothing reaches the printer, and the next
// document (a receipt) starts on its own.
TEST_F(Screens, CancelledClearPrintsNoRefundList)
{
    start("1,3,1,7\r\n");
    run({QStringLiteral("answer OK"), QStringLiteral("answer OK"), QStringLiteral("answer Cancel"),
         QStringLiteral("click cmdclearbets")});
    EXPECT_TRUE(transcript().filter(QStringLiteral("PRINT")).isEmpty()) << qPrintable(transcript().join('\n'));
    EXPECT_EQ(folder.read("Bets"), "1,3,1,7\r\n");
    run({QStringLiteral("click cmdbet"), QStringLiteral("pick cbobettor SMITH-JOHN"), QStringLiteral("click cmdhorse1"),
         QStringLiteral("click cmdwin"), QStringLiteral("click cmd100"), QStringLiteral("click cmddone"),
         QStringLiteral("answer OK"), QStringLiteral("click cmdpay")});
    const QStringList printed = transcript().filter(QRegularExpression(QStringLiteral("^(PRINT|ENDDOC)")));
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_EQ(printed.first(), QStringLiteral("PRINT Night")); // the receipt's head, not a refund list
    EXPECT_TRUE(printed.contains(QStringLiteral("PRINT BET SUMMARY FOR SMITH-JOHN")));
    EXPECT_EQ(printed.count(QStringLiteral("ENDDOC")), 1);
}

// The odds on the horse buttons follow every change of the money: a cleared
// prior bet takes its horse's odds away at once.
TEST_F(Screens, HorseButtonsFollowAClearedPriorBet)
{
    start("1,3,1,10\r\n1,4,1,10\r\n");
    run({QStringLiteral("click cmdbet"), QStringLiteral("show cmdhorse3"), QStringLiteral("pick cbobettor SMITH-JOHN"),
         QStringLiteral("pick lstbetsprior #0"), QStringLiteral("answer OK"), QStringLiteral("click cmdclear"),
         QStringLiteral("show cmdhorse3"), QStringLiteral("show cmdhorse4")});
    const QStringList shown = transcript().filter(QStringLiteral("SHOW cmdhorse"));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("SHOW cmdhorse3 | 3\\nHORSE 3\\n 2/ 1 |")));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("SHOW cmdhorse3 | 3\\nHORSE 3\\n |")));
    EXPECT_TRUE(shown[2].startsWith(QStringLiteral("SHOW cmdhorse4 | 4\\nHORSE 4\\n 1/ 1 |")));
}

// Scratching with a damaged Bets file: the error report, saying which record,
// and nothing printed
// or written; the card keeps the horse.
TEST_F(Screens, ScratchStopsOnADamagedLedger)
{
    start("1,3,1,5\r\n1,3,2,abc\r\n1,3,1,7\r\n");
    run({QStringLiteral("click cmdenterhorses"), QStringLiteral("answer OK"), QStringLiteral("answer OK 3"),
         QStringLiteral("answer OK"), QStringLiteral("click cmdscratch"), QStringLiteral("show txthorse(2)")});
    const QStringList lines = transcript();
    // Said as what it is: which record is damaged, and what to do.
    EXPECT_FALSE(lines
                     .filter(QStringLiteral("MSG Bets Input |  13 Record 2 of the Bets file cannot be read: no bet can "
                                            "be placed or refunded until Bets is whole again."))
                     .isEmpty())
        << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^(PRINT|ENDDOC)"))).isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("SHOW txthorse(2) | HORSE 3 | visible | #00FFFF"));
    EXPECT_EQ(folder.read("Bets"), "1,3,1,5\r\n1,3,2,abc\r\n1,3,1,7\r\n");
}

// A printer that is not there stops the scratch before anything is written;
// one that fails once the minus bets are written keeps the refund list as a
// PDF in the data folder and says where.
TEST_F(Screens, RefundListIsNeverLostWithThePaper)
{
    start("1,3,1,5\r\n");
    run({QStringLiteral("click cmdenterhorses")});
    runner->printer().failNextPrint();
    run({QStringLiteral("answer OK"), QStringLiteral("answer OK 3"), QStringLiteral("answer OK"),
         QStringLiteral("click cmdscratch")});
    EXPECT_TRUE(transcript().contains(QStringLiteral("MSG Bets Append |  482 Printer error | OK -> OK")));
    EXPECT_EQ(folder.read("Bets"), "1,3,1,5\r\n");

    runner->printer().failMidDocument();
    run({QStringLiteral("answer OK"), QStringLiteral("answer OK 3"), QStringLiteral("answer OK"),
         QStringLiteral("click cmdscratch")});
    EXPECT_EQ(folder.read("Bets"), "1,3,1,5\r\n1,3,1,-5\r\n");
    const QStringList saved = transcript().filter(QStringLiteral("MSG Print | The printer failed"));
    ASSERT_EQ(saved.size(), 1) << qPrintable(transcript().join('\n'));
    const QString pdf = saved[0].section(QStringLiteral(" saved as "), 1).section(QStringLiteral(" | "), 0, 0);
    EXPECT_TRUE(pdf.startsWith(QString::fromStdString(folder.path())));
    EXPECT_TRUE(std::filesystem::exists(pdf.toStdString())) << qPrintable(pdf);
}

// Half a record at the end of Bets (the power went mid-write): one message at
// the start that says what happened, and betting goes on as before.
TEST_F(Screens, TornBetsFileIsMendedWithOneMessageAndBettingGoesOn)
{
    start("1,3,1,5\r\n");
    folder.write("Bets", "1,3,1,5\r\n1,4,");
    run({QStringLiteral("screen"), QStringLiteral("click cmdbet"), QStringLiteral("pick cbobettor SMITH-JOHN"),
         QStringLiteral("click cmdhorse2"), QStringLiteral("click cmdwin"), QStringLiteral("click cmd100"),
         QStringLiteral("click cmddone")});
    const QStringList lines = transcript();
    EXPECT_EQ(lines.filter(QStringLiteral("MSG ")).size(), 1) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("MSG Data files | The last record of Bets was cut off")));
    EXPECT_EQ(folder.read("Bets"), "1,3,1,5\r\n1,2,1,1\r\n");
    EXPECT_EQ(folder.read("Betsbackup"), folder.read("Bets"));
    EXPECT_EQ(folder.read("Bets.torn"), "1,4,");
}

// A roster that cannot be saved (a full disk) does not keep the operator on
// the screen: the error report, what the files still hold, and MAIN MENU.
TEST_F(Screens, RosterThatCannotBeSavedStillLetsTheOperatorLeave)
{
    struct FullDisk : FileSystemCalls {
        long write(int, const char*, std::size_t) override
        {
            errno = ENOSPC;
            return -1;
        }
    } disk;
    start();
    run({QStringLiteral("click cmdenterbettors"), QStringLiteral("type txtbettorname BROWN-ANN"),
         QStringLiteral("key txtbettorname Enter")});
    EXPECT_EQ(folder.read("Bettors"), "1,\"SMITH-JOHN\"\r\n2,\"BROWN-ANN\"\r\n"); // saved as added
    // A name added on a full disk is refused with the error, stays in the
    // box, and is not on the roster; leaving the screen is never blocked.
    runner->session().race.channels().useCalls(&disk);
    run({QStringLiteral("type txtbettorname CLARK-TOM"), QStringLiteral("key txtbettorname Enter"),
         QStringLiteral("show txtbettorname"), QStringLiteral("list cbobettornames"), QStringLiteral("click cmdreturn"),
         QStringLiteral("screen")});
    runner->session().race.channels().useCalls(nullptr);
    const QStringList lines = transcript();
    EXPECT_TRUE(lines.contains(QStringLiteral("MSG Bettors output |  61 Disk full | OK -> OK")))
        << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines.filter(QStringLiteral("SHOW txtbettorname | CLARK-TOM")).size() == 1);
    EXPECT_TRUE(lines.filter(QStringLiteral("ITEM cbobettornames | CLARK-TOM")).isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("SCREEN frmmenu"));
    EXPECT_EQ(folder.read("Bettors"), "1,\"SMITH-JOHN\"\r\n2,\"BROWN-ANN\"\r\n");
}

// Readable from the back of the hall: on a full race every line fits, with
// text at least 20 pixels high at 1280x720 and 30 at 1920x1080.
TEST_F(Screens, BoardShowsAllTwentyOnePostsLargeEnoughForTheRoom)
{
    start("1,3,1,10\r\n");
    run({QStringLiteral("click cmdroomboard")});
    FrmBoard* board = runner->window().board();
    ASSERT_NE(board, nullptr);
    const struct {
        int width, height, smallestText;
    } sizes[] = {{1280, 720, 20}, {1920, 1080, 30}};
    for (const auto& s : sizes) {
        board->resize(s.width, s.height);
        QApplication::processEvents();
        ASSERT_EQ(board->height(), s.height) << s.width;
        for (int k = 0; k < 21; ++k) {
            const auto* name = board->findChild<QLabel*>(QStringLiteral("lblnames(%1)").arg(k));
            ASSERT_NE(name, nullptr);
            EXPECT_TRUE(name->isVisible()) << k;
            EXPECT_GE(name->font().pixelSize(), s.smallestText) << s.width << " line " << k;
            const QPoint bottom = name->mapTo(board, QPoint(0, name->height()));
            EXPECT_LE(bottom.y(), s.height) << s.width << " line " << k;
        }
        const auto* total = board->findChild<QLabel*>(QStringLiteral("lbltotal"));
        EXPECT_LE(total->mapTo(board, QPoint(0, total->height())).y(), s.height) << s.width;
    }
    // The board never takes the keyboard from the operator's screen.
    EXPECT_FALSE(board->isActiveWindow());
    run({QStringLiteral("click cmdroomboard")});
    EXPECT_EQ(runner->window().board(), nullptr);
}

// Paying a winner: the winner picked shows with the money before anything is
// paid; PAY WINNER asks with the name and the amount, and only OK pays. The
// official result is on the screen again on coming back; it can be entered
// again until a winner is paid on it, and not after.
TEST_F(Screens, PayWinnersShowsThePickAsksBeforePayingAndKeepsTheResult)
{
    start("1,3,1,10\r\n2,3,1,5\r\n1,4,2,10\r\n2,5,3,10\r\n");
    folder.write("Bettors", "1,\"SMITH-JOHN\"\r\n2,\"BROWN-ANN\"\r\n");
    runner = std::make_unique<ScenarioRunner>(QString::fromStdString(folder.path()), Transcript::Sink{});
    const auto shown = [this](const char* name) {
        run({QStringLiteral("show %1").arg(QString::fromLatin1(name))});
        return transcript().last().section(QStringLiteral(" | "), 1, 2);
    };
    const auto listed = [this] {
        run({QStringLiteral("list lstwinners")});
        return transcript().filter(QStringLiteral("ITEM lstwinners")).size();
    };
    run({QStringLiteral("click cmdpay"), QStringLiteral("pick lstwinners #2"), QStringLiteral("click cmdwinner"),
         QStringLiteral("pick lstwinners #3"), QStringLiteral("click cmdplace"), QStringLiteral("pick lstwinners #4"),
         QStringLiteral("click cmdshow"), QStringLiteral("type txthousepct 0"), QStringLiteral("answer Cancel"),
         QStringLiteral("click cmdpayoff")});
    EXPECT_EQ(shown("txtpaid"), QStringLiteral("$0.00 | visible")); // nobody paid: PAID is the winners' money
    EXPECT_EQ(shown("cmdchangeresult").section(QStringLiteral(" | "), 1), QStringLiteral("visible"));

    // Leaving and coming back: the official result is there, not an empty form.
    run({QStringLiteral("click cmdreturn"), QStringLiteral("click cmdpay")});
    EXPECT_EQ(shown("txtwinwin"), QStringLiteral("$1.00 | visible"));
    EXPECT_EQ(shown("cmdwinner").section(QStringLiteral(" | "), 1), QStringLiteral("hidden"));

    run({QStringLiteral("pick lstwinners BROWN-ANN")});
    EXPECT_EQ(shown("txtwinnername"), QStringLiteral("BROWN-ANN | visible"));
    EXPECT_EQ(shown("txttotaltotal"), QStringLiteral("$15.00 | visible"));
    EXPECT_EQ(shown("lblpaywinner"), QStringLiteral("PAY WINNER | visible"));
    EXPECT_EQ(folder.read("Payments"), "");

    // Escape (Cancel) pays nothing; OK pays once.
    run({QStringLiteral("answer Cancel"), QStringLiteral("click cmdpay")});
    EXPECT_TRUE(transcript().contains(QStringLiteral("MSG Pay winners | Pay BROWN-ANN $15.00? | OK,Cancel -> Cancel")));
    EXPECT_EQ(folder.read("Payments"), "");
    EXPECT_EQ(listed(), 2);
    run({QStringLiteral("pick lstwinners SMITH-JOHN")});
    EXPECT_EQ(shown("txtwinnername"), QStringLiteral("SMITH-JOHN | visible"));
    run({QStringLiteral("pick lstwinners BROWN-ANN"), QStringLiteral("answer OK"), QStringLiteral("click cmdpay")});
    EXPECT_NE(folder.read("Payments").find("BROWN-ANN"), std::string::npos);
    EXPECT_EQ(shown("lblpaywinner"), QStringLiteral("PAID | visible"));
    EXPECT_EQ(shown("txtpaid"), QStringLiteral("$15.00 | visible"));
    EXPECT_EQ(listed(), 3); // SMITH-JOHN alone (the count runs over the transcript)

    // Paid on: the result stands.
    run({QStringLiteral("click cmdchangeresult")});
    EXPECT_TRUE(transcript().last().startsWith(
        QStringLiteral("MSG Pay winners | The result of race 1 stands: winners have been paid on it")));
    EXPECT_EQ(shown("cmdwinner").section(QStringLiteral(" | "), 1), QStringLiteral("hidden"));
}

// A result entered wrongly and calculated is entered again before anyone is
// paid: CHANGE RESULT keeps the finishers, one is put right, and the payoff is
// worked out on the new result.
TEST_F(Screens, AResultNobodyIsPaidOnCanBeChanged)
{
    start("1,3,1,10\r\n1,4,1,10\r\n1,4,2,10\r\n1,5,3,10\r\n");
    run({QStringLiteral("click cmdpay"), QStringLiteral("pick lstwinners #2"), QStringLiteral("click cmdwinner"),
         QStringLiteral("pick lstwinners #3"), QStringLiteral("click cmdplace"), QStringLiteral("pick lstwinners #4"),
         QStringLiteral("click cmdshow"), QStringLiteral("type txthousepct 0"), QStringLiteral("answer Cancel"),
         QStringLiteral("click cmdpayoff"), QStringLiteral("click cmdreturn"), QStringLiteral("click cmdpay"),
         QStringLiteral("click cmdchangeresult"), QStringLiteral("show txtplacehorse"),
         QStringLiteral("show cmdpayoff")});
    const QStringList before = transcript();
    EXPECT_TRUE(before[before.size() - 2].startsWith(QStringLiteral("SHOW txtplacehorse |   4 HORSE 4 | visible")))
        << qPrintable(before[before.size() - 2]);
    EXPECT_TRUE(before.last().contains(QStringLiteral("| visible |")));
    run({QStringLiteral("pick lstwinners #3"), QStringLiteral("click cmdwinner"), QStringLiteral("pick lstwinners #2"),
         QStringLiteral("click cmdplace"), QStringLiteral("answer Cancel"), QStringLiteral("click cmdpayoff"),
         QStringLiteral("show txtwinhorse")});
    EXPECT_TRUE(transcript().last().startsWith(QStringLiteral("SHOW txtwinhorse |   4 HORSE 4 |")))
        << qPrintable(transcript().last());
    run({QStringLiteral("click cmdreturn"), QStringLiteral("click cmdpay"), QStringLiteral("show txtwinhorse")});
    EXPECT_TRUE(transcript().last().startsWith(QStringLiteral("SHOW txtwinhorse |   4 HORSE 4 |")));
}

// A house percentage that is not one is refused before the screen changes;
// corrected (a trailing % allowed), the payoff is calculated.
TEST_F(Screens, HousePercentCanBeCorrectedAndTakesAPercentSign)
{
    start("1,3,1,10\r\n1,4,2,10\r\n1,5,3,10\r\n");
    run({QStringLiteral("click cmdpay"), QStringLiteral("pick lstwinners #2"), QStringLiteral("click cmdwinner"),
         QStringLiteral("pick lstwinners #3"), QStringLiteral("click cmdplace"), QStringLiteral("pick lstwinners #4"),
         QStringLiteral("click cmdshow"), QStringLiteral("type txthousepct ten"), QStringLiteral("click cmdpayoff"),
         QStringLiteral("show cmdpayoff")});
    EXPECT_TRUE(transcript().contains(QStringLiteral(
        "MSG Payoff | The house percentage must be a number from 0 to 100, for example 10 or 10%. | OK -> OK")));
    EXPECT_TRUE(transcript().last().contains(QStringLiteral("| visible |")));
    run({QStringLiteral("type txthousepct 10%"), QStringLiteral("answer Cancel"), QStringLiteral("click cmdpayoff"),
         QStringLiteral("show txthousetot")});
    EXPECT_EQ(transcript().last(), QStringLiteral("SHOW txthousetot | $3.00 | visible | #FFFFFF"));
}

// PLACE and PAY stay where they are whether other controls are shown or
// hidden: for a bettor's first bet and later ones, before and after PAY.
TEST_F(Screens, BettingButtonsStayPutWhenOthersShowOrHide)
{
    start("1,3,1,10\r\n");
    runner->window().resize(1366, 768);
    auto where = [this](const char* name) {
        QApplication::processEvents();
        auto* w = runner->window().frontScreen()->findChild<QWidget*>(QString::fromLatin1(name));
        return w ? QRect(w->mapTo(&runner->window(), QPoint(0, 0)), w->size()) : QRect();
    };
    run({QStringLiteral("click cmdbet"), QStringLiteral("pick cbobettor SMITH-JOHN"), QStringLiteral("click cmdhorse1"),
         QStringLiteral("click cmdwin"), QStringLiteral("click cmd100")});
    const QRect place = where("cmddone"), pay = where("cmdpay");
    run({QStringLiteral("click cmddone")}); // PLACE hides, PAY shows
    EXPECT_EQ(where("cmdpay"), pay);
    run({QStringLiteral("click cmdhorse2"), QStringLiteral("click cmdwin"), QStringLiteral("click cmd100")});
    EXPECT_EQ(where("cmddone"), place);
    EXPECT_EQ(where("cmdpay"), pay);
    run({QStringLiteral("click cmddone"), QStringLiteral("answer Cancel"), QStringLiteral("click cmdpay"),
         QStringLiteral("pick cbobettor SMITH-JOHN"), QStringLiteral("click cmdhorse3"), QStringLiteral("click cmdwin"),
         QStringLiteral("click cmd100")});
    EXPECT_EQ(where("cmddone"), place);
}

// Names typed back to back, each ended with Enter: none waits behind a box
// that would take the next Enter, and closing the window saves them all.
TEST_F(Screens, BettorsTypedBackToBackAreAllKeptWhenTheWindowCloses)
{
    start();
    run({QStringLiteral("click cmdenterbettors")});
    const QStringList names{QStringLiteral("ADAMS-BOB"), QStringLiteral("BROWN-ANN"), QStringLiteral("CLARK-TOM")};
    for (const QString& name : names)
        run({QStringLiteral("type txtbettorname ") + name, QStringLiteral("key txtbettorname Enter")});
    EXPECT_TRUE(transcript().filter(QStringLiteral("MSG ")).isEmpty()) << qPrintable(transcript().join('\n'));
    run({QStringLiteral("show lbladded")});
    EXPECT_TRUE(transcript().last().startsWith(QStringLiteral("SHOW lbladded | CLARK-TOM added, number 4 | visible")));
    runner->window().close();
    EXPECT_EQ(folder.read("Bettors"), "1,\"SMITH-JOHN\"\r\n2,\"ADAMS-BOB\"\r\n3,\"BROWN-ANN\"\r\n4,\"CLARK-TOM\"\r\n");
}

// Readable at every size: the horse captions grow to 16 pixels and more at
// 1920x1080, and a long bettor name fits the list at 1024x768.
TEST_F(Screens, BettingScreenReadsAtEverySize)
{
    start();
    run({QStringLiteral("click cmdbet")});
    Screen* betting = runner->window().frontScreen();
    runner->window().resize(1920, 1080);
    QApplication::processEvents();
    auto* horse = betting->findChild<QPushButton*>(QStringLiteral("cmdhorse1"));
    ASSERT_NE(horse, nullptr);
    EXPECT_GE(QFontInfo(horse->font()).pixelSize(), 16);
    runner->window().resize(1024, 768);
    QApplication::processEvents();
    auto* bettor = betting->findChild<QComboBox*>(QStringLiteral("cbobettor"));
    ASSERT_NE(bettor, nullptr);
    EXPECT_GE(bettor->width(), bettor->fontMetrics().horizontalAdvance(QStringLiteral("OCONNOR-KATHLEEN")));
    EXPECT_LE(bettor->mapTo(&runner->window(), QPoint(bettor->width(), 0)).x(), 1024);
}

// Every screen fits 1024x768 with the longest names the card and the roster
// allow, and no screen widens the window for the screens after it.
TEST_F(Screens, EveryScreenFitsASmallDisplayWithTheLongestNames)
{
    folder.write("Init", "\"A Banner As Long As They Come\",\"" + folder.path() + "\"\r\n");
    std::string horses;
    for (int p = 1; p <= 21; ++p)
        horses += "\"" + std::to_string(p) + "\",\"" + (p <= 3 ? "1" : "0") + "\",\"" + std::to_string(p) +
                  (p == 2 ? "A" : "") + "\",\"WWWWWWWWWWWWWW" + static_cast<char>('A' + p) + "\"\r\n";
    folder.write("Horses", horses);
    std::string roster;
    for (int b = 1; b <= 60; ++b)
        roster += std::to_string(b) + ",\"WWWWWWWW-WWWWWW" + std::to_string(b % 10) + "\"\r\n";
    folder.write("Bettors", roster);
    folder.write("Bets", "1,1,1,5\r\n2,2,2,5\r\n3,3,3,5\r\n");
    folder.write("Betsbackup", "1,1,1,5\r\n2,2,2,5\r\n3,3,3,5\r\n");
    runner = std::make_unique<ScenarioRunner>(QString::fromStdString(folder.path()), Transcript::Sink{});
    runner->window().resize(1024, 768);
    QApplication::processEvents();
    const struct {
        const char* open;
        const char* screen;
    } screens[] = {{"cmdbet", "frmaltbet"},
                   {"cmdenterhorses", "frmhorses"},
                   {"cmdenterbettors", "frmbettor"},
                   {"cmdpay", "frmpaywinners"},
                   {"cmdbet", "frmaltbet"}};
    for (const auto& s : screens) {
        SCOPED_TRACE(s.screen);
        run({QStringLiteral("click %1").arg(QLatin1String(s.open))});
        QApplication::processEvents();
        Screen* front = runner->window().frontScreen();
        ASSERT_EQ(front->objectName(), QLatin1String(s.screen));
        EXPECT_LE(runner->window().minimumSizeHint().width(), 1024);
        EXPECT_LE(runner->window().minimumSizeHint().height(), 768);
        EXPECT_EQ(runner->window().width(), 1024);
        EXPECT_EQ(runner->window().height(), 768);
        if (s.screen == std::string("frmaltbet")) {
            for (const char* name : {"cmddone", "cmdpay", "lblkeys", "cmdclosebetting"}) {
                auto* w = front->findChild<QWidget*>(QLatin1String(name));
                ASSERT_NE(w, nullptr) << name;
                const QPoint right = w->mapTo(&runner->window(), QPoint(w->width(), w->height()));
                EXPECT_LE(right.x(), 1024) << name;
                EXPECT_LE(right.y(), 768) << name;
            }
            run({QStringLiteral("click Command1")});
        } else {
            runner->window().closeScreen(front);
            runner->window().showScreen(QStringLiteral("frmmenu"));
        }
        QApplication::processEvents();
    }
}

// Sixty bettors: each bettor list shows at least 20 of them at once at 768
// lines, every name with the number the keyboard takes for it.
TEST_F(Screens, BettorListsShowTwentyNamesWithTheirNumbers)
{
    start();
    std::string roster;
    for (int b = 1; b <= 60; ++b) roster += std::to_string(b) + ",\"BETTOR-" + std::to_string(100 + b) + "\"\r\n";
    folder.write("Bettors", roster);
    runner->window().resize(1024, 768);
    for (const auto& [open, list, back] :
         {std::array<const char*, 3>{"cmdbet", "cbobettor", "Command1"},
          std::array<const char*, 3>{"cmdenterbettors", "cbobettornames", "cmdreturn"}}) {
        SCOPED_TRACE(list);
        run({QStringLiteral("click %1").arg(QLatin1String(open))});
        QApplication::processEvents();
        auto* combo = runner->window().frontScreen()->findChild<QComboBox*>(QLatin1String(list));
        ASSERT_NE(combo, nullptr);
        combo->showPopup();
        QApplication::processEvents();
        QAbstractItemView* view = combo->view();
        const int row = view->sizeHintForRow(0);
        ASSERT_GT(row, 0);
        EXPECT_GE(view->viewport()->height() / row, 20) << view->viewport()->height() << " / " << row;
        combo->hidePopup();
        // The number is painted beside the name, the item's text stays the name.
        EXPECT_EQ(combo->itemText(0), QStringLiteral("BETTOR-101"));
        EXPECT_EQ(combo->itemData(0, Qt::UserRole).toInt(), 1);
        run({QStringLiteral("click %1").arg(QLatin1String(back))});
    }
}

// Card entry by keyboard: post 1's saddle number has the keyboard, Tab goes
// across a row in the columns' order as shown (pool, saddle number, name) and
// then down, never to the fixed post, and a saddle box takes at most three
// characters; each heading stands over its column.
TEST_F(Screens, CardEntryTabsAcrossARowThenDown)
{
    start();
    run({QStringLiteral("click cmdenterhorses")});
    QApplication::processEvents();
    Screen* card = runner->window().frontScreen();
    const auto box = [&](const char* base, int i) {
        return card->findChild<QLineEdit*>(QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i));
    };
    // Where Tab goes: the next box in the chain that takes the keyboard.
    const auto tabFrom = [](QWidget* w) {
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(card->focusWidget(), box("txtnumber", 0));
    EXPECT_EQ(tabFrom(box("txtnumber", 0)), box("txthorse", 0));
    EXPECT_EQ(tabFrom(box("txthorse", 0)), box("txtpool", 1));
    EXPECT_EQ(tabFrom(box("txtpool", 1)), box("txtnumber", 1));
    EXPECT_EQ(tabFrom(box("txtnumber", 1)), box("txthorse", 1));
    for (const int width : {1024, 1920}) {
        runner->window().resize(width, width * 9 / 16);
        QApplication::processEvents();
        const struct {
            const char* heading;
            const char* column;
        } columns[] = {
            {"lblpost", "txtpost"}, {"lblpool", "txtpool"}, {"lblnum", "txtnumber"}, {"lblhorse", "txthorse"}};
        for (const auto& c : columns) {
            const auto* heading = card->findChild<QLabel*>(QString::fromLatin1(c.heading));
            const QLineEdit* first = box(c.column, 0);
            EXPECT_EQ(heading->mapTo(card, QPoint(0, 0)).x(), first->mapTo(card, QPoint(0, 0)).x())
                << width << " " << c.heading;
            EXPECT_LE(first->mapTo(card, QPoint(0, 0)).y() - heading->mapTo(card, QPoint(0, heading->height())).y(), 10)
                << width << " " << c.heading << ": a gap between the heading and its column";
        }
    }
    EXPECT_EQ(box("txtpost", 0)->focusPolicy(), Qt::NoFocus);
    run({QStringLiteral("type txtnumber(3) SILVER ARROW"), QStringLiteral("show txtnumber(3)")});
    EXPECT_EQ(transcript().last(), QStringLiteral("SHOW txtnumber(3) | SIL | visible | #FFFFFF"));
}

// A short field fills the projector: with 7 betting interests the rows share
// the height among 7 lines, not 21, and every name still fits across.
TEST_F(Screens, BoardRowsGrowWhenFewerInterestsRun)
{
    start("1,3,1,10\r\n");
    std::string horses;
    for (int p = 1; p <= 21; ++p)
        horses += "\"" + std::to_string(p) + "\",\"0\",\"" + (p <= 7 ? std::to_string(p) : " ") + "\",\"" +
                  (p <= 7 ? "NORTHERN DANCE" + std::string(1, static_cast<char>('A' + p)) : " ") + "\"\r\n";
    folder.write("Horses", horses);
    run({QStringLiteral("click cmdroomboard")});
    FrmBoard* board = runner->window().board();
    ASSERT_NE(board, nullptr);
    board->resize(1920, 1080);
    QApplication::processEvents();
    QApplication::processEvents();
    const auto* name = board->findChild<QLabel*>(QStringLiteral("lblnames(0)"));
    ASSERT_NE(name, nullptr);
    const int capitals = QFontMetrics(name->font()).capHeight();
    std::printf("board at 1920x1080, 7 interests: text %d px, capitals %d px\n", name->font().pixelSize(), capitals);
    EXPECT_GE(name->font().pixelSize(), 60); // a full field's is 30
    EXPECT_LE(QFontMetrics(name->font()).horizontalAdvance(name->text()), name->width());
    const auto* last = board->findChild<QLabel*>(QStringLiteral("lblnames(6)"));
    EXPECT_LE(last->mapTo(board, QPoint(0, last->height())).y(), 1080);
    EXPECT_FALSE(board->findChild<QLabel*>(QStringLiteral("lblnames(7)"))->isVisible());
    EXPECT_EQ(board->findChild<QLabel*>(QStringLiteral("lblheadname"))->text(), QStringLiteral("RACE 1"));
}

// The board at the room's sizes for a short field to a full one: never
// larger than its display, every text within its cell, a scratch shrinking no
// other line and leaving the horse on its own line, the off across the board,
// and the result page readable whatever the field. The letter heights are
// printed for the record.
TEST_F(Screens, TheBoardFitsItsDisplayBeforeDuringAndAfterTheResult)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1920, 1080}, {1280, 720}};
    for (const int interests : {4, 7, 12, 21}) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(testing::Message() << interests << " interests at " << size.width << "x" << size.height);
            runner.reset();
            for (const auto& file : std::filesystem::directory_iterator(folder.path()))
                std::filesystem::remove_all(file.path()); // each size starts a night of its own
            start("1,1,1,10\r\n1,3,2,10\r\n1,4,3,10\r\n1,2,1,5\r\n");
            std::string horses;
            for (int p = 1; p <= 21; ++p)
                horses += "\"" + std::to_string(p) + "\",\"0\",\"" + (p <= interests ? std::to_string(p) : " ") +
                          "\",\"" + (p <= interests ? "NORTHERN DANCER " + std::to_string(p) : " ") + "\"\r\n";
            folder.write("Horses", horses);
            runner = std::make_unique<ScenarioRunner>(QString::fromStdString(folder.path()), Transcript::Sink{});
            run({QStringLiteral("click cmdroomboard")});
            FrmBoard* board = runner->window().board();
            ASSERT_NE(board, nullptr);
            board->resize(size.width, size.height);
            const auto label = [&](const QString& name) { return board->findChild<QLabel*>(name); };
            const auto capitals = [](const QLabel* l) { return QFontMetrics(l->font()).capHeight(); };
            // Every label shown lies on the board and its text fits across it.
            const auto checkFits = [&](const char* when) {
                QApplication::processEvents();
                QApplication::processEvents();
                EXPECT_EQ(board->size(), QSize(size.width, size.height)) << when;
                for (const QLabel* l : board->findChildren<QLabel*>()) {
                    if (!l->isVisibleTo(board) || l->text().isEmpty()) continue;
                    const QRect at(l->mapTo(board, QPoint(0, 0)), l->size());
                    EXPECT_TRUE(QRect(QPoint(0, 0), board->size()).contains(at))
                        << when << " " << qPrintable(l->objectName());
                    if (qobject_cast<const ShareBar*>(l)) continue;
                    for (const QString& line : l->text().split(QLatin1Char('\n')))
                        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(line), l->width() - 2 * l->indent())
                            << when << " " << qPrintable(l->objectName()) << " " << qPrintable(line);
                }
            };
            // The odds of the horses running read in one size (a scratched line's SCRATCHED aside).
            const auto oddsInOneSize = [&](const char* when) {
                std::set<int> sizes;
                for (int k = 0; k < 21; ++k) {
                    const auto* odds = label(QStringLiteral("lblodds(%1)").arg(k));
                    const auto* bar = board->findChild<QWidget*>(QStringLiteral("barshare(%1)").arg(k));
                    if (odds->isVisibleTo(board) && bar->isVisibleTo(board)) sizes.insert(odds->font().pixelSize());
                }
                EXPECT_EQ(sizes.size(), 1u) << when;
            };
            checkFits("betting");
            oddsInOneSize("betting");
            const int namesBefore = label(QStringLiteral("lblnames(2)"))->font().pixelSize();
            const int oddsBefore = label(QStringLiteral("lblodds(2)"))->font().pixelSize();
            std::printf("%dx%d, %d interests: names %d px high in capitals", size.width, size.height, interests,
                        capitals(label(QStringLiteral("lblnames(0)"))));
            EXPECT_EQ(label(QStringLiteral("lblstatus"))->text(), QStringLiteral("BETTING OPEN"));

            run({QStringLiteral("click cmdenterhorses"), QStringLiteral("answer OK"), QStringLiteral("answer OK 2"),
                 QStringLiteral("answer OK"), QStringLiteral("click cmdscratch"), QStringLiteral("answer OK"),
                 QStringLiteral("click cmdmainmenu")});
            checkFits("after a scratch");
            oddsInOneSize("after a scratch");
            EXPECT_EQ(label(QStringLiteral("lblnames(1)"))->text(), QStringLiteral("NORTHERN DANCER 2"));
            EXPECT_EQ(label(QStringLiteral("lblodds(1)"))->text(), QStringLiteral("SCRATCHED"));
            EXPECT_EQ(label(QStringLiteral("lblnames(2)"))->text(), QStringLiteral("NORTHERN DANCER 3"));
            EXPECT_EQ(label(QStringLiteral("lblnames(2)"))->font().pixelSize(), namesBefore);
            EXPECT_EQ(label(QStringLiteral("lblodds(2)"))->font().pixelSize(), oddsBefore);

            run({QStringLiteral("click cmdclosebetting")});
            checkFits("after the off");
            const QLabel* status = label(QStringLiteral("lblstatus"));
            EXPECT_EQ(status->text(), QStringLiteral("BETTING CLOSED"));
            EXPECT_GT(capitals(status), capitals(label(QStringLiteral("lblnames(2)"))));
            std::printf(", BETTING CLOSED %d px", capitals(status));

            run({QStringLiteral("click cmdpay"), QStringLiteral("pick lstwinners #0"),
                 QStringLiteral("click cmdwinner"), QStringLiteral("pick lstwinners #2"),
                 QStringLiteral("click cmdplace"), QStringLiteral("pick lstwinners #3"),
                 QStringLiteral("click cmdshow"), QStringLiteral("type txthousepct 10"),
                 QStringLiteral("answer Cancel"), QStringLiteral("click cmdpayoff")});
            checkFits("after the result");
            const QLabel* winner = label(QStringLiteral("lblfinisher(0)"));
            EXPECT_TRUE(winner->isVisibleTo(board));
            EXPECT_EQ(winner->text(), QStringLiteral("1  NORTHERN DANCER 1"));
            for (const char* name : {"lblresulthead3", "lblresulthead4", "lblplace(0)", "lblwinwin", "lblshowshow"})
                EXPECT_GE(capitals(label(QString::fromLatin1(name))), size.height / 40) << name;
            std::printf(", result %d px (rates %d px)\n", capitals(winner),
                        capitals(label(QStringLiteral("lblwinwin"))));
        }
    }
}

// A coupled entry among the finishers, too long for one line in the
// result's letters, takes two (its numbers over its names) rather than
// letters too small to read across the hall.
TEST_F(Screens, ACoupledFinisherOnTheBoardTakesTwoLinesRatherThanTinyLetters)
{
    start("1,1,1,10\r\n1,3,2,10\r\n1,4,3,10\r\n");
    const char* names[] = {"NORTHERN DANCER", "MIDNIGHT EXPRESS", "SEA BREEZE", "DUST DEVIL"};
    const char* saddles[] = {"1 ", "1A", "3 ", "4 "};
    std::string horses;
    for (int p = 1; p <= 21; ++p)
        horses += "\"" + std::to_string(p) + "\",\"" + (p <= 2 ? "1" : "0") + "\",\"" +
                  (p <= 4 ? saddles[p - 1] : "  ") + "\",\"" + (p <= 4 ? names[p - 1] : " ") + "\"\r\n";
    folder.write("Horses", horses);
    runner = std::make_unique<ScenarioRunner>(QString::fromStdString(folder.path()), Transcript::Sink{});
    run({QStringLiteral("click cmdroomboard")});
    FrmBoard* board = runner->window().board();
    ASSERT_NE(board, nullptr);
    board->resize(1280, 720);
    run({QStringLiteral("click cmdpay"), QStringLiteral("pick lstwinners #0"), QStringLiteral("click cmdwinner"),
         QStringLiteral("pick lstwinners #2"), QStringLiteral("click cmdplace"), QStringLiteral("pick lstwinners #3"),
         QStringLiteral("click cmdshow"), QStringLiteral("type txthousepct 0"), QStringLiteral("answer Cancel"),
         QStringLiteral("click cmdpayoff")});
    QApplication::processEvents();
    QApplication::processEvents();
    const auto* winner = board->findChild<QLabel*>(QStringLiteral("lblfinisher(0)"));
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(winner->text(), QStringLiteral("1 / 1A\nNORTHERN DANCER / MIDNIGHT EXPRESS"));
    EXPECT_GE(QFontMetrics(winner->font()).capHeight(), 720 / 40);
    EXPECT_EQ(board->size(), QSize(1280, 720));
}

// On the operator's only display the board opens in front of the operator's
// screens (behind a full-screen window nobody could reach it); F12 on any
// screen sends it back and brings it forward, and opens it when closed. The
// keyboard stays the operator's throughout.
TEST_F(Screens, F12BringsTheBoardForwardAndBackOnOneDisplay)
{
    start("1,3,1,10\r\n");
    run({QStringLiteral("click cmdroomboard")});
    FrmBoard* board = runner->window().board();
    ASSERT_NE(board, nullptr);
    const struct {
        const char* screen;
        bool inFront;
    } steps[] = {{"menu", true}, {"menu", false}, {"betting", true}, {"betting", false}};
    for (const auto& step : steps) {
        if (std::string(step.screen) == "betting" && runner->window().frontScreen()->objectName() != "frmaltbet")
            run({QStringLiteral("click cmdbet")});
        EXPECT_EQ(board->inFront(), step.inFront) << step.screen;
        EXPECT_EQ(board->windowFlags().testFlag(Qt::WindowStaysOnTopHint), step.inFront) << step.screen;
        EXPECT_TRUE(board->isVisible());
        run({QStringLiteral("key F12")});
    }
    EXPECT_TRUE(board->inFront());
    EXPECT_FALSE(board->isActiveWindow());
    run({QStringLiteral("screen")});
    EXPECT_EQ(transcript().last(), QStringLiteral("SCREEN frmaltbet")); // F12 typed nothing into the bet
    run({QStringLiteral("click Command1"), QStringLiteral("click cmdroomboard")});
    ASSERT_EQ(runner->window().board(), nullptr);
    run({QStringLiteral("key F12")});
    ASSERT_NE(runner->window().board(), nullptr);
    EXPECT_TRUE(runner->window().board()->inFront());
}

// The board open when the program stopped is back on the projector at the
// next start; closed, it stays closed.
TEST_F(Screens, TheBoardComesBackAfterARestartWhenItWasOpen)
{
    start("1,3,1,10\r\n");
    run({QStringLiteral("click cmdroomboard")});
    ASSERT_NE(runner->window().board(), nullptr);
    runner.reset(); // the power goes
    runner = std::make_unique<ScenarioRunner>(QString::fromStdString(folder.path()), Transcript::Sink{});
    QApplication::processEvents();
    ASSERT_NE(runner->window().board(), nullptr);
    run({QStringLiteral("click cmdroomboard")});
    runner.reset();
    runner = std::make_unique<ScenarioRunner>(QString::fromStdString(folder.path()), Transcript::Sink{});
    EXPECT_EQ(runner->window().board(), nullptr);
}
