// Two desks of one shared night in one process, each the real program's
// screens over its own data folder: a bet placed at one desk shows in the
// other desk's summary and on its room board within a second, told by the
// server (no polling), and the time it took is recorded. Run through
// tests/server/with-server; skipped without a server.

#include "deskfixture.h"

#include "platform/datafolder.h"
#include "scenario/scenariorunner.h"
#include "screens/controls.h"
#include "screens/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace stridemark {
namespace {

struct Desk {
    QTemporaryDir folder;
    QStringList told;
    std::unique_ptr<ScenarioRunner> runner;

    explicit Desk(const char* server)
    {
        runner = std::make_unique<ScenarioRunner>(
            normalizedFolder(folder.path()), [this](const QString& line) { told << line; }, QString::fromUtf8(server));
    }
    void run(const QStringList& lines)
    {
        for (const QString& line : lines)
            ASSERT_TRUE(runner->runLine(line))
                << qPrintable(line) << ": " << qPrintable(runner->transcript().failure());
    }
    QString show(const QString& name)
    {
        told.clear();
        runner->runLine(QStringLiteral("show ") + name);
        return told.join(QLatin1Char('\n'));
    }
};

class FollowingDesks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("STRIDEMARK_TEST_SERVER")) GTEST_SKIP() << "no test server";
    }
    static const char* server() { return std::getenv("STRIDEMARK_TEST_SERVER"); }
};

TEST_F(FollowingDesks, ABetAtOneDeskShowsOnTheOthersSummaryAndBoardWithinASecond)
{
    Desk organiser(server());
    organiser.run({"click cmdenterhorses", "type txtnumber(1) 1", "type txthorse(1) RED ROVER", "type txtnumber(2) 2",
                   "type txthorse(2) BLUE MOON", "answer OK", "click cmdupdatehorses", "click cmdmainmenu",
                   "click cmdenterbettors", "type txtbettorname SMITH-JOHN", "key txtbettorname Enter",
                   "click cmdreturn"});

    Desk watching(server());
    watching.run({"click cmdroomboard", "click cmdbet", "click cmdsummary"});
    ASSERT_FALSE(watching.show("txtwin(1)").contains(QLatin1String("$5.00")));

    organiser.run(
        {"click cmdbet", "key 1", "key Enter", "key 1", "key W", "key 5", "key Enter", "answer Cancel", "key F9"});
    QElapsedTimer clock;
    clock.start();
    bool seen = false;
    while (!seen && clock.elapsed() < 1000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        seen = watching.show("txtwin(1)").contains(QLatin1String("$5.00"));
    }
    const qint64 took = clock.elapsed();
    RecordProperty("odds_seen_ms", static_cast<int>(took));
    EXPECT_TRUE(seen) << qPrintable(watching.show("txtwin(1)"));
    EXPECT_TRUE(watching.show(QStringLiteral("txttotaltotal")).contains(QLatin1String("$5.00")));
    EXPECT_TRUE(watching.show(QStringLiteral("frmboard.lbltotal")).contains(QLatin1String("5.00")))
        << qPrintable(watching.show(QStringLiteral("frmboard.lbltotal")));
    std::printf("a bet at one desk seen on the other's summary after %lld ms\n", static_cast<long long>(took));
}

// The room's board is the guests': nothing of the server (its address, its
// certificate, the desk's state line) shows on it, not even while the
// server is away; the operator's own screens say that.
TEST_F(FollowingDesks, TheBoardShowsTheGuestsNothingOfTheServer)
{
    if (!std::getenv("STRIDEMARK_TEST_SERVER_START")) GTEST_SKIP() << "no way to restart the test server";
    Desk desk(server());
    desk.run({"click cmdroomboard"});
    const auto boardSays = [] {
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmboard"))
                for (const QLabel* label : w->findChildren<QLabel*>()) texts << label->text();
        return texts.join(QLatin1Char('\n'));
    };
    const auto expectNothingOfTheServer = [&](const char* when) {
        const QString said = boardSays();
        EXPECT_FALSE(said.isEmpty()) << "no board shown " << when;
        for (const char* word : {"server", "Server", "SHA256", "Shared night", "answering", "127.0.0.1"})
            EXPECT_FALSE(said.contains(QLatin1String(word))) << word << " " << when << ":\n" << qPrintable(said);
    };
    expectNothingOfTheServer("with the server answering");
    servertest::killServer();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(desk.show("lbldeskstate").contains(QLatin1String("is not answering since")))
        << "the operator is not told: " << qPrintable(desk.show("lbldeskstate"));
    expectNothingOfTheServer("with the server away");
    servertest::startServer();
}

// The hall's server killed while a desk is in the middle of a turn: every
// action at its screens is told in one plain message (never a number, never
// the end of the program), the money is not collected without the server,
// and once the server is back the desk's foot line says so by itself.
TEST_F(FollowingDesks, NoActionEndsADeskWhileTheServerIsAway)
{
    if (!std::getenv("STRIDEMARK_TEST_SERVER_START")) GTEST_SKIP() << "no way to restart the test server";
    Desk desk(server());
    desk.run({"click cmdenterhorses", "type txtnumber(1) 1", "type txthorse(1) RED ROVER", "answer OK",
              "click cmdupdatehorses", "click cmdmainmenu", "click cmdenterbettors", "type txtbettorname SMITH-JOHN",
              "key txtbettorname Enter", "click cmdreturn", "click cmdbet", "key 1", "key Enter", "key 1", "key W",
              "key 5", "key Enter"});
    ASSERT_TRUE(desk.show("lbldeskstate").contains(QLatin1String("Shared night ")))
        << qPrintable(desk.show("lbldeskstate"));
    servertest::killServer();
    desk.told.clear();
    const QStringList actions[] = {
        {"key 1", "key W", "key 5", "key Enter"}, // another bet of the turn
        {"key F9"},                               // paying for the turn
        {"click cmdsummary", "click cmdreturn"},
        {"answer OK", "click Command1"}, // refused: the turn is not paid for
        {"answer OK", "click cmdclosebetting"},
    };
    for (const QStringList& lines : actions)
        for (const QString& line : lines) desk.runner->runLine(line); // a refusal is no failure of the script
    const QString told = desk.told.join(QLatin1Char('\n'));
    EXPECT_EQ(desk.runner->transcript().failure(), QString());
    EXPECT_TRUE(told.contains(QLatin1String("The hall's server is not answering: "))) << qPrintable(told);
    EXPECT_FALSE(told.contains(QLatin1String(" 57 "))) << qPrintable(told);
    EXPECT_FALSE(told.contains(QLatin1String("PAY CASHIER"))) << "money collected without the server";
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(desk.show("lbldeskstate").contains(QLatin1String("is not answering since")))
        << qPrintable(desk.show("lbldeskstate"));

    servertest::startServer();
    clock.restart();
    while (!desk.show("lbldeskstate").contains(QLatin1String("Shared night ")) && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(desk.show("lbldeskstate").contains(QLatin1String("Shared night ")))
        << qPrintable(desk.show("lbldeskstate"));
}

} // namespace
} // namespace stridemark

int main(int argc, char* argv[])
{
    // The offscreen platform's notes stay off the test's output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "en_US.UTF-8");
    QApplication app(argc, argv);
    stridemark::useProgramStyle();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
