// The room's board on a machine with two displays (run by two-displays under
// an X server with two screens side by side): the board opens full-screen on
// the second display and the operator's window stays on the first, with the
// keyboard.

#include "scenario/scenariorunner.h"
#include "screens/board/frmboard.h"
#include "screens/controls.h"
#include "screens/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Counts failed checks instead of stopping at the first, so one run reports on both windows; main
// turns a count above zero into exit status 1.
int failures = 0;

void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    if (!ok) ++failures;
}

// Runs the event loop for ms milliseconds rather than sleeping: showing, moving and activating
// windows finish through events from the X server, and a plain sleep would leave them unhandled.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    stridemark::useProgramStyle();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2) {
        std::printf("FAIL: the X server shows %lld display(s), not two\n", static_cast<long long>(screens.size()));
        return 1;
    }
    // A writable array, because mkdtemp replaces the six X's in place.
    char pattern[] = "/tmp/stridemark-board-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    // Both streams are temporaries, closed at the end of their statements, so the files are
    // complete on disk before the runner below is given the folder.
    std::ofstream(folder / "Init") << "\"Two Displays\",\"" << folder.string() << "/\"\r\n";
    std::ofstream(folder / "Horses") << "\"1\",\"0\",\"1 \",\"RED ROVER\"\r\n";

    {
        // The inner block ends the runner before the folder is removed and while the QApplication
        // still exists.
        stridemark::ScenarioRunner runner(QString::fromStdString(folder.string() + "/"), {});
        stridemark::MainWindow& window = runner.window();
        QScreen* first = QGuiApplication::primaryScreen();
        runner.runLine(QStringLiteral("screen"));
        // Placed on the primary display before going full-screen, since a full-screen window
        // covers the display it is on.
        window.setGeometry(first->geometry());
        window.showFullScreen();
        window.activateWindow();
        settle(500);
        runner.runLine(QStringLiteral("click cmdroomboard"));
        settle(1000);
        stridemark::FrmBoard* board = window.board();
        check(board != nullptr, "the board opens");
        if (board) {
            // Found by elimination from the display the operator's window is on now; the next
            // check confirms that this is the primary one.
            QScreen* second = nullptr;
            for (QScreen* s : screens)
                if (s != window.screen()) second = s;
            std::printf("operator window %d,%d %dx%d; board %d,%d %dx%d\n", window.geometry().x(),
                        window.geometry().y(), window.width(), window.height(), board->geometry().x(),
                        board->geometry().y(), board->width(), board->height());
            check(window.screen() == first, "the operator's window stays on the first display");
            check(second && board->screen() == second, "the board is on the second display");
            check(second && board->geometry() == second->geometry(), "the board covers the second display");
            check(board->isFullScreen(), "the board is full-screen");
            check(QGuiApplication::focusWindow() != board->windowHandle(), "the board has not taken the keyboard");
        }
    }
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
