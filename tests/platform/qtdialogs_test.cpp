// The program's question boxes fit on the screen: a long question wraps
// instead of pushing OK and Cancel off the edge of a small laptop's display.

#include "platform/qtdialogs.h"
#include "platform/serverwait.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace stridemark {
namespace {

// Qt allows one QApplication per process, and it keeps references to argc and argv for its whole
// life. All of them are therefore function statics: the first call builds the application, and
// later calls return the same one whichever test runs first.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    // The last argument 0 keeps a platform already set in the environment, so the tests can also
    // be run on a real display. It must come before the QApplication, which reads the variable as
    // it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// The program's longest questions and messages, each within a 1024-pixel
// screen (and within the screen the test has), OK and Cancel on it.
TEST(QtDialogs, EveryLongQuestionFitsA1024PixelScreen)
{
    application();
    const QString address =
        QStringLiteral("Enter the address of the hall's server, as stridemark-server printed it "
                       "(postgresql://stridemark_desk@HOST:PORT/stridemark). Stridemark starts again on the shared "
                       "night; the night in this desk's files stays where it is.");
    const QString housePercent =
        QStringLiteral("Enter the house percentage for race 12: the share of the pools the house keeps, e.g. 10 for "
                       "10 percent (0 if it keeps nothing).");
    QString owed = QStringLiteral("9 winners are not paid yet:\nRace 1: ");
    // Each entry is 34 characters, so the nine make 306 on one line with no break of their own:
    // only wrapping can keep this box narrow.
    for (int i = 0; i < 9; ++i) owed += QStringLiteral("WINTERBOTTOM-ALEXANDRA $1,234.56, ");
    owed += QStringLiteral("\nExit the program all the same?");
    enum class Kind { Input, Message, Folder };
    const struct {
        const char* what;
        Kind kind;
        QString text;
        Dialogs::Buttons buttons;
    } cases[] = {
        {"the shared night's address", Kind::Input, address, Dialogs::Buttons::Ok},
        {"the house percentage", Kind::Input, housePercent, Dialogs::Buttons::Ok},
        {"Exit with winners owed", Kind::Message, owed, Dialogs::Buttons::OkCancelNo},
        {"a long error report", Kind::Message, QStringLiteral("61 Disk full. ") + address + address,
         Dialogs::Buttons::Ok},
        {"the data folder's chooser", Kind::Folder,
         QStringLiteral("Choose the folder for the race's files (\"Use this folder\" keeps the one in use; Cancel "
                        "stops Initialize Files)"),
         Dialogs::Buttons::Ok},
    };
    QtDialogs dialogs;
    for (const auto& c : cases) {
        // Both stay 0 unless the timer's lambda gets as far as measuring an open box.
        int width = 0, screenWidth = 0;
        // The dialog call below blocks in its own event loop, so the look at the box is queued
        // first and runs inside that loop. The captured locals are still alive then, because the
        // call returns only after the lambda has closed the box.
        QTimer::singleShot(0, [&] {
            QWidget* open = QApplication::activeModalWidget();
            ASSERT_NE(open, nullptr);
            width = open->frameGeometry().width();
            screenWidth = open->screen()->availableGeometry().width();
            // The button's right edge in the box's coordinates: a button 80 wide starting at x 300
            // gives 380, which must not pass the box's width.
            for (const QPushButton* b : open->findChildren<QPushButton*>())
                EXPECT_LE(b->mapTo(open, QPoint(b->width(), 0)).x(), width) << c.what;
            if (auto* box = qobject_cast<QMessageBox*>(open))
                box->reject();
            else
                qobject_cast<QDialog*>(open)->reject();
        });
        switch (c.kind) {
        // A rejected box gives no value at all, which a caller can tell from an empty answer.
        case Kind::Input: EXPECT_EQ(dialogs.input(c.text, QStringLiteral("Question"), QString()), std::nullopt); break;
        case Kind::Message: dialogs.message(c.text, QStringLiteral("Question"), c.buttons); break;
        case Kind::Folder:
            EXPECT_EQ(dialogs.chooseFolder(c.text, QStringLiteral("Stridemark - Initialize Files"), QDir::tempPath()),
                      std::nullopt);
            break;
        }
        // An ASSERT in the lambda leaves only the lambda, so this catches a box that was never
        // measured.
        EXPECT_GT(width, 0) << c.what;
        // The smaller limit counts: 800 on an 800-pixel screen, 1024 on a 1920-pixel one.
        EXPECT_LE(width, std::min(1024, screenWidth)) << c.what << ": the box is wider than the screen";
    }
}

// Enter on a question takes its default: OK for an ordinary question, Cancel
// for one whose OK cannot be taken back (leaving with winners owed).
TEST(QtDialogs, EnterTakesTheDefaultButton)
{
    application();
    QtDialogs dialogs;
    const struct {
        Dialogs::Buttons buttons;
        // What message() must return: true when the default was OK, false when it was Cancel.
        bool enterAnswers;
    } cases[] = {{Dialogs::Buttons::OkCancel, true}, {Dialogs::Buttons::OkCancelNo, false}};
    for (const auto& c : cases) {
        QTimer::singleShot(0, [] {
            // What Enter presses: the box's default button.
            auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(open, nullptr);
            ASSERT_NE(open->defaultButton(), nullptr);
            open->defaultButton()->click();
        });
        // The text is the same for both rows, so only the set of buttons can change the default.
        EXPECT_EQ(dialogs.message(QStringLiteral("Exit the program all the same?"), QStringLiteral("Exit Program"),
                                  c.buttons),
                  c.enterAnswers);
    }
}

// A desk started while the hall's server does not answer waits, says why
// (the latest words), and goes on by itself once the server answers; Quit
// ends the wait.
TEST(QtDialogs, ADeskStartedWhileTheServerIsAwayWaitsAndGoesOnByItself)
{
    application();
    int tries = 0;
    QString shown;
    const bool answered = waitForServer(
        QStringLiteral("The server of the night cannot be reached."),
        [&](QString& why) {
            // Read before this try writes its own words, so it holds what the box showed after the
            // try before. Try 3 sees "try 2" and then succeeds, which is why that text is expected
            // below.
            if (auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) shown = open->text();
            if (++tries < 3) {
                why = QStringLiteral("Still not answering (try %1).").arg(tries);
                return false;
            }
            return true;
        },
        10);
    EXPECT_TRUE(answered);
    EXPECT_EQ(tries, 3) << "the desk did not keep trying by itself";
    EXPECT_TRUE(shown.contains(QLatin1String("Still not answering (try 2)."))) << qPrintable(shown);
    // These words are in neither the question nor the callback's reason, so waitForServer must add
    // them itself.
    EXPECT_TRUE(shown.contains(QLatin1String("goes on by itself"))) << qPrintable(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box stayed after the server answered";

    // Queued before the wait, which blocks. The callback below never succeeds, so only this click
    // can end it.
    QTimer::singleShot(50, [] {
        auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        // Found by its standard role, so the label on the button does not matter here.
        open->button(QMessageBox::Cancel)->click();
    });
    int triesBeforeQuit = 0;
    EXPECT_FALSE(waitForServer(
        QStringLiteral("The server of the night cannot be reached."),
        [&](QString&) {
            ++triesBeforeQuit;
            return false;
        },
        10))
        << "Quit did not end the wait";
}

} // namespace
} // namespace stridemark
