// The program's question boxes fit on the screen: a long question wraps
// instead of pushing OK and Cancel off the edge of a small laptop's display.

#include "platform/qtdialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace stridemark {
namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

TEST(QtDialogs, ALongQuestionWrapsWithinTheScreen)
{
    application();
    const QString address =
        QStringLiteral("Enter the address of the hall's server, as stridemark-server printed it "
                       "(postgresql://stridemark_desk@HOST:PORT/stridemark). Stridemark starts again on the shared "
                       "night; the night in this desk's files stays where it is.");
    QtDialogs dialogs;
    int width = 0;
    int screenWidth = 0;
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        width = open->frameGeometry().width();
        screenWidth = open->screen()->availableGeometry().width();
        open->reject();
    });
    EXPECT_EQ(dialogs.input(address, QStringLiteral("Shared Night"), QString()), std::nullopt);
    EXPECT_GT(width, 0);
    EXPECT_LE(width, screenWidth) << "the box is wider than the screen";
}

// Enter on a question takes its default: OK for an ordinary question, Cancel
// for one whose OK cannot be taken back (leaving with winners owed).
TEST(QtDialogs, EnterTakesTheDefaultButton)
{
    application();
    QtDialogs dialogs;
    const struct {
        Dialogs::Buttons buttons;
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
        EXPECT_EQ(dialogs.message(QStringLiteral("Exit the program all the same?"), QStringLiteral("Exit Program"),
                                  c.buttons),
                  c.enterAnswers);
    }
}

} // namespace
} // namespace stridemark
