// Stridemark: the betting on one horse race at a fund-raising race night.

#include "firstpaint.h"
#include "screens/mainwindow.h"

#include "platform/datafolder.h"
#include "platform/qtdialogs.h"
#include "platform/qtlineprinter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the program as Exit Program does, so every
// channel is closed before the process goes.
void endOnSignals(stridemark::MainWindow& window, QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [&window] { window.exitProgram(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stridemark"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    QApplication::setStyle(QStringLiteral("Fusion"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the betting on one horse race at a fund-raising race night."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Look for the Init file in DIR instead of the default data folder."),
                                     QStringLiteral("DIR"));
    parser.addOption(dataDir);
    parser.process(app);

    const QString folder = parser.isSet(dataDir) ? stridemark::normalizedFolder(parser.value(dataDir))
                                                 : stridemark::defaultDataFolder();
    stridemark::QtDialogs dialogs;
    stridemark::Session* sessionPtr = nullptr;
    stridemark::QtLinePrinter printer(dialogs, [&sessionPtr] { return sessionPtr->race.dataDir; });
    stridemark::Session session(dialogs, printer, stridemark::Currency(QLocale::system()), folder);
    sessionPtr = &session;

    stridemark::MainWindow window(session, [] { QCoreApplication::exit(0); });
    dialogs.setParent(&window);
    endOnSignals(window, &window);
    if (stridemark::quitAfterFirstPaintWanted()) new stridemark::QuitAfterFirstPaint(&window);
    window.showFullScreen();
    window.start();
    if (window.ended()) return 0;
    const int rc = QApplication::exec();
    session.files.closeAll();
    return rc;
}
