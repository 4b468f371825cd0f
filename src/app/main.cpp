// Stridemark: the betting on one horse race at a fund-raising race night.

#include "firstpaint.h"
#include "screens/controls.h"
#include "screens/mainwindow.h"
#include "screens/screen.h"

#include "platform/datafolder.h"
#include "platform/qtdialogs.h"
#include "platform/qtlineprinter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <string_view>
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

// The options, for the command line and for --help.
const QCommandLineOption dataDirOption(QStringLiteral("data-dir"),
                                       QStringLiteral("Look for the Init file in DIR instead of the default data folder."),
                                       QStringLiteral("DIR"));

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Runs the betting on one horse race at a fund-raising race night."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(dataDirOption);
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Stridemark"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
}

// --help and --version answer on a terminal with no display to open.
bool onlyAnswers(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" || a == "--version" || a == "-v")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (onlyAnswers(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameApplication();
        QCommandLineParser parser;
        describe(parser);
        parser.process(app); // prints the answer and ends the program
        return 0;
    }
    QApplication app(argc, argv);
    nameApplication();
    stridemark::useProgramStyle();

    QCommandLineParser parser;
    describe(parser);
    parser.process(app);

    const QString folder = parser.isSet(dataDirOption) ? stridemark::normalizedFolder(parser.value(dataDirOption))
                                                 : stridemark::defaultDataFolder();
    stridemark::QtDialogs dialogs;
    stridemark::Session* sessionPtr = nullptr;
    stridemark::QtLinePrinter printer(dialogs, [&sessionPtr] { return sessionPtr->race.dataDir(); });
    stridemark::Session session(dialogs, printer, stridemark::Currency(QLocale::system()), folder);
    sessionPtr = &session;
    stridemark::FolderLock folderLock;
    session.folderLock = &folderLock;

    stridemark::MainWindow window(session, [] { QCoreApplication::exit(0); });
    dialogs.setParent(&window);
    endOnSignals(window, &window);
    printer.setPdfReporter([&window](const QString& told) {
        if (stridemark::Screen* front = window.frontScreen()) front->showStatus(told);
    });
    if (stridemark::quitAfterFirstPaintWanted()) new stridemark::QuitAfterFirstPaint(&window);
    // Covers the screen also where no window manager takes the full-screen hint.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->geometry());
    window.showFullScreen();
    window.start();
    if (window.ended()) return 0;
    const int rc = QApplication::exec();
    session.race.closeFiles();
    return rc;
}
