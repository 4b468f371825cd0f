// The scenario runner: tools/run-scenario --data-dir DIR FILE

#include "scenario/scenariorunner.h"

#include "platform/datafolder.h"
#include "screens/board/frmboard.h"
#include "screens/controls.h"
#include "screens/screen.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {
// Qt's own diagnostics (offscreen platform notes) stay off the transcript's terminal.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Critical and fatal messages go to stderr and the rest are dropped, because stdout carries
    // the transcript.
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

// Exits with 0 when each script line and the closing checks pass. A bad command line, an
// unreadable script, a FileError while the runner is made, or a failed line gives 2.
int main(int argc, char* argv[])
{
    // Has to come before QApplication is constructed, since Qt picks its platform plugin there. It
    // replaces any value the environment already holds, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    stridemark::useProgramStyle();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList args = QApplication::arguments();
    QString dataDir;
    QString server;
    QString file;
    for (int i = 1; i < args.size(); ++i) {
        // An option counts only when a value follows it. As the last argument, --data-dir is taken
        // for the script's name, dataDir stays empty and the usage text is shown.
        if (args[i] == QLatin1String("--data-dir") && i + 1 < args.size()) dataDir = args[++i];
        else if (args[i] == QLatin1String("--server") && i + 1 < args.size())
            server = args[++i];
        else file = args[i];
    }
    if (dataDir.isEmpty() || file.isEmpty()) {
        std::fprintf(stderr, "usage: run-scenario --data-dir DIR [--server URL] FILE\n");
        return 2;
    }
    QFile script(file);
    if (!script.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return 2;
    }
    // Splitting at line feeds leaves a carriage return on lines of a Windows file, which runLine
    // takes off. A final line feed gives one empty last line, which runLine skips.
    const QStringList lines = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'));
    QTextStream out(stdout);
    // Declared after out because the sink holds a reference to it: locals are destroyed in reverse
    // order, so the runner goes first.
    std::unique_ptr<stridemark::ScenarioRunner> desk;
    try {
        desk = std::make_unique<stridemark::ScenarioRunner>(
            stridemark::normalizedFolder(dataDir),
            [&out](const QString& line) {
                // Flushed line by line, so what was recorded is already out if the program dies in
                // the next command.
                out << line << '\n';
                out.flush();
            },
            server);
    } catch (const stridemark::FileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    stridemark::ScenarioRunner& runner = *desk;
    // For the documentation: STRIDEMARK_SNAPSHOTS=DIR saves a picture of the
    // window at every "screen" line, at STRIDEMARK_SIZE (default 1366x768).
    const QString snapshots = qEnvironmentVariable("STRIDEMARK_SNAPSHOTS");
    // Used only if it splits into exactly two parts: "1366x768" gives 1366 and 768, while "1366"
    // gives one part and the window keeps its size.
    const QStringList size = qEnvironmentVariable("STRIDEMARK_SIZE", QStringLiteral("1366x768")).split(QLatin1Char('x'));
    int shot = 0;
    for (const QString& line : lines) {
        if (!snapshots.isEmpty() && size.size() == 2) runner.window().resize(size[0].toInt(), size[1].toInt());
        if (!runner.runLine(line)) {
            QString text = line;
            if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
            out << "ERROR " << text << " | " << runner.transcript().failure() << '\n';
            return 2;
        }
        if (!snapshots.isEmpty() && line.trimmed() == QLatin1String("screen")) {
            // No event loop runs between script lines, so pending layout and redraw work is done
            // here, before the picture is taken.
            QApplication::processEvents();
            runner.window().grab().save(QStringLiteral("%1/%2-%3.png")
                                            .arg(snapshots)
                                            .arg(++shot, 2, 10, QLatin1Char('0'))
                                            .arg(runner.window().frontScreen()->objectName()));
            // The room's board, while it is open, at STRIDEMARK_BOARD_SIZE (default 1280x720).
            if (QWidget* board = runner.window().board()) {
                // The board's picture takes the next number of the same count: after 01 for the
                // screen in front comes 02-frmboard.png.
                const QStringList boardSize =
                    qEnvironmentVariable("STRIDEMARK_BOARD_SIZE", QStringLiteral("1280x720")).split(QLatin1Char('x'));
                if (boardSize.size() == 2) board->resize(boardSize[0].toInt(), boardSize[1].toInt());
                QApplication::processEvents();
                board->grab().save(QStringLiteral("%1/%2-frmboard.png").arg(snapshots).arg(++shot, 2, 10, QLatin1Char('0')));
            }
        }
    }
    // Even when each line passed, the run can fail here, for instance over an answer that nothing
    // asked for.
    if (!runner.finish()) {
        out << "ERROR end of script | " << runner.transcript().failure() << '\n';
        return 2;
    }
    return 0;
}
