// Stridemark: the betting on one horse race at a fund-raising race night.

#include "firstpaint.h"
#include "screens/controls.h"
#include "screens/mainwindow.h"
#include "screens/screen.h"

#include "platform/datafolder.h"
#include "platform/serverpassword.h"
#include "platform/serverwait.h"
#include "stores/server/sharednight.h"
#include "platform/qtdialogs.h"
#include "platform/qtlineprinter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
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
const QCommandLineOption
    dataDirOption(QStringLiteral("data-dir"),
                  QStringLiteral("Look for the Init file in DIR instead of the default data folder."),
                  QStringLiteral("DIR"));

const QCommandLineOption serverOption(
    QStringLiteral("server"),
    QStringLiteral("Sell on a night shared with other desks, kept by the hall's server at URL "
                   "(postgresql://stridemark_desk@HOST:PORT/stridemark, as stridemark-server prints it). The password "
                   "is asked once and kept in ~/.pgpass, which only you can read."),
    QStringLiteral("URL"));

const QCommandLineOption joinOption(
    QStringLiteral("join"),
    QStringLiteral("Join the hall's server with this desk's join file FILE (stridemark-server add-desk NAME writes "
                   "it: the address, the certificate and the desk's own login and password), then sell on the "
                   "shared night as with --server. The password and the certificate are kept; next time "
                   "--server with the address in the file is enough."),
    QStringLiteral("FILE"));

const QCommandLineOption exportOption(
    QStringLiteral("export-night"),
    QStringLiteral("With --server: write the shared night into the folder DIR as a single desk keeps it (the "
                   "seven files, their backups and the night's record), then end."),
    QStringLiteral("DIR"));
const QCommandLineOption moveOption(
    QStringLiteral("move-night"),
    QStringLiteral("With --server: move the night kept on files in DIR onto the server, whose night must not have "
                   "begun, then end. DIR is only read."),
    QStringLiteral("DIR"));

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Runs the betting on one horse race at a fund-raising race night."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(dataDirOption);
    parser.addOption(serverOption);
    parser.addOption(joinOption);
    parser.addOption(exportOption);
    parser.addOption(moveOption);
}

// --export-night and --move-night, on a terminal: no window opens.
bool onTerminal(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a.starts_with("--export-night") || a.starts_with("--move-night")) return true;
    }
    return false;
}

std::unique_ptr<stridemark::NightStore> connectOnTerminal(const QString& url);

int exportOrMove(const QCommandLineParser& parser, const QString& folder)
{
    if (!parser.isSet(serverOption)) {
        std::fprintf(stderr, "--export-night and --move-night work on a shared night: give --server URL too.\n");
        return 2;
    }
    try {
        auto night = connectOnTerminal(parser.value(serverOption));
        stridemark::Race race(
            folder.toStdString(), [](double v) { return std::to_string(v); }, std::move(night));
        race.readInit();
        stridemark::Race::createFolder(folder.toStdString());
        race.setDataDir(folder.toStdString());
        race.recovery().recover();
        if (parser.isSet(exportOption)) {
            const QString to = stridemark::normalizedFolder(parser.value(exportOption));
            const int bets = race.exportNight(to.toStdString());
            std::printf("The shared night is in %s (%d bet records of the race in progress). A single desk goes on "
                        "from it with: stridemark --data-dir \"%s\"\n",
                        qPrintable(to), bets, qPrintable(to));
            return 0;
        }
        const QString from = stridemark::normalizedFolder(parser.value(moveOption));
        if (const std::string why = race.moveNightFrom(from.toStdString()); !why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        std::printf("The night kept in %s is on the server now: start each desk with --server.\n", qPrintable(from));
        return 0;
    } catch (const stridemark::FileError& e) {
        std::fprintf(stderr, "%s\n", e.description.c_str());
        return 1;
    }
}

std::unique_ptr<stridemark::NightStore> openNight(const QString& url)
{
    return stridemark::openSharedNight(url.toStdString(), {}, stridemark::trustedServersPath().toStdString());
}

// The night opened with a password typed just now, tried before it is kept:
// a wrong one never replaces the one the desk had. Throws the server's
// refusal.
std::unique_ptr<stridemark::NightStore> openNightWith(const QString& url, const QString& password)
{
    std::unique_ptr<stridemark::NightStore> night;
    const QString file = stridemark::passwordFilePath();
    const bool kept = stridemark::tryPasswordThenKeep(file, url, password, [&] { night = openNight(url); });
    if (!night)
        throw stridemark::FileError(stridemark::errc::ServerPassword,
                                    "The password could not be tried: no private folder could be made for it.");
    if (!kept)
        std::fprintf(stderr, "The password could not be kept in %s: it is asked again at the next start.\n",
                     qPrintable(file));
    return night;
}

// --export-night and --move-night: the password asked on the terminal when
// the server wants one this user does not have right.
std::unique_ptr<stridemark::NightStore> connectOnTerminal(const QString& url)
{
    for (;;) {
        try {
            return openNight(url);
        } catch (const stridemark::FileError& e) {
            if (e.code != stridemark::errc::ServerPassword) throw;
            std::fprintf(stderr, "%s\n", e.description.c_str());
            const QString password = stridemark::askPasswordOnTerminal(QStringLiteral("The desks' password: "));
            if (password.isEmpty()) throw;
            try {
                return openNightWith(url, password);
            } catch (const stridemark::FileError& refused) {
                if (refused.code != stridemark::errc::ServerPassword) throw;
                std::fprintf(stderr, "%s\n", refused.description.c_str());
            }
        }
    }
}

// The shared night's store, its password asked for when the server wants
// one this desk does not have; none when the operator gives up.
std::unique_ptr<stridemark::NightStore> connectToNight(const QString& url)
{
    for (;;) {
        try {
            return openNight(url);
        } catch (const stridemark::FileError& e) {
            const QString why = QString::fromStdString(e.description);
            if (e.code == stridemark::errc::ServerLost) {
                // Waited for, as a running desk does; what the server says
                // once it answers (a password, say) is taken as here.
                std::unique_ptr<stridemark::NightStore> night;
                const bool answered = stridemark::waitForServer(why, [&](QString& said) {
                    try {
                        night = openNight(url);
                        return true;
                    } catch (const stridemark::FileError& again) {
                        said = QString::fromStdString(again.description);
                        return again.code != stridemark::errc::ServerLost;
                    }
                });
                if (!answered) return nullptr;
                if (night) return night;
                continue;
            }
            if (e.code != stridemark::errc::ServerPassword) {
                QMessageBox::critical(nullptr, QStringLiteral("Stridemark - Shared Night"), why);
                return nullptr;
            }
            QInputDialog ask;
            ask.setWindowTitle(QStringLiteral("Stridemark - Shared Night"));
            ask.setLabelText(why +
                             QStringLiteral("\n\nType the desks' password. It is kept on this computer for you only."));
            ask.setTextEchoMode(QLineEdit::Password);
            stridemark::wrapToScreen(ask);
            if (ask.exec() != QDialog::Accepted) return nullptr;
            const QString password = ask.textValue();
            if (password.isEmpty()) return nullptr;
            // Tried before it is kept: a wrong one is asked again, and the
            // password the desk had stays as it was.
            try {
                return openNightWith(url, password);
            } catch (const stridemark::FileError& refused) {
                if (refused.code != stridemark::errc::ServerPassword) {
                    QMessageBox::critical(nullptr, QStringLiteral("Stridemark - Shared Night"),
                                          QString::fromStdString(refused.description));
                    return nullptr;
                }
                QMessageBox::warning(nullptr, QStringLiteral("Stridemark - Shared Night"),
                                     QString::fromStdString(refused.description));
            }
        }
    }
}

// The last guard of a desk in the middle of a night: a failure that no
// screen caught (the hall's server gone in the middle of an action) is told,
// and the program goes on; it never ends the desk.
class DeskApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const stridemark::FileError& e) {
            tellLater(QString::fromStdString(stridemark::errorReportText(e)));
        } catch (const std::exception& e) {
            tellLater(QString::fromStdString(e.what()));
        }
        return false;
    }

private:
    static void tellLater(const QString& text)
    {
        QTimer::singleShot(0, [text] {
            QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Stridemark"),
                                 text + QStringLiteral("\n\nNothing more was done; the desk goes on."));
        });
    }
};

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
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" || a == "--version" || a == "-v") return true;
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
    if (onTerminal(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameApplication();
        QCommandLineParser parser;
        describe(parser);
        parser.process(app);
        const QString folder =
            parser.isSet(dataDirOption)
                ? stridemark::normalizedFolder(parser.value(dataDirOption))
                : stridemark::normalizedFolder(stridemark::defaultDataFolder() + QStringLiteral("Shared night"));
        return exportOrMove(parser, folder);
    }
    DeskApplication app(argc, argv);
    nameApplication();
    stridemark::useProgramStyle();

    QCommandLineParser parser;
    describe(parser);
    parser.process(app);

    std::unique_ptr<stridemark::NightStore> night;
    if (parser.isSet(joinOption)) {
        QString why;
        const std::optional<stridemark::DeskJoin> join = stridemark::readJoinFile(parser.value(joinOption), why);
        if (!join || !stridemark::keepJoin(*join, stridemark::passwordFilePath(), stridemark::trustedServersPath(), why)) {
            QMessageBox::critical(nullptr, QStringLiteral("Stridemark - Shared Night"), why);
            return 1;
        }
        night = connectToNight(join->address);
        if (!night) return 1;
    } else if (parser.isSet(serverOption)) {
        night = connectToNight(parser.value(serverOption));
        if (!night) return 1;
    }
    // A desk of a shared night keeps its copies of the night's files in a
    // folder of their own, apart from any night kept on files.
    const QString folder =
        parser.isSet(dataDirOption) ? stridemark::normalizedFolder(parser.value(dataDirOption))
        : night ? stridemark::normalizedFolder(stridemark::defaultDataFolder() + QStringLiteral("Shared night"))
                : stridemark::defaultDataFolder();
    stridemark::QtDialogs dialogs;
    stridemark::Session* sessionPtr = nullptr;
    stridemark::QtLinePrinter printer(dialogs, [&sessionPtr] { return sessionPtr->race.dataDir(); });
    stridemark::Session session(dialogs, printer, stridemark::Currency(QLocale::system()), folder, std::move(night));
    sessionPtr = &session;
    stridemark::FolderLock folderLock;
    session.folderLock = &folderLock;
    // From the menu: the program ends as Exit Program does and starts again on the shared night.
    session.startOnServer = [&](const QString& address) {
        // In the shared night's own folder, never the folder this copy holds.
        const QStringList arguments{QStringLiteral("--server"), address};
        if (QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
            QTimer::singleShot(0, [&session] {
                if (session.navigator) session.navigator->exitProgram();
            });
    };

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
