#include "mainwindow.h"

#include "betting/frmaltbet.h"
#include "board/frmboard.h"
#include "bettors/frmbettor.h"
#include "horses/frmhorses.h"
#include "menu/frmmenu.h"
#include "payoffs/frmpaywinners.h"
#include "summary/frmsummary.h"
#include "controls.h"

#include <QApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QFile>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QCloseEvent>
#include <QStackedLayout>

#include <algorithm>

namespace stridemark {

MainWindow::MainWindow(Session& session, ExitHandler onExit, QWidget* parent)
    : QWidget(parent), session_(session), onExit_(std::move(onExit))
{
    setObjectName(QStringLiteral("mainwindow"));
    setWindowTitle(ProgramName);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    stack_ = new QStackedLayout(this);
    if (session_.sharedNight) {
        // A desk of a shared night says on every screen where it sells, or
        // since when its server has not answered: a strip over the foot of
        // the screens, so that they keep all of a 768-pixel-high display.
        deskState_ = new QLabel(this);
        deskState_->setObjectName(QStringLiteral("lbldeskstate"));
        deskState_->setContentsMargins(8, 2, 8, 2);
        deskState_->setAutoFillBackground(true);
        QFont stateFont = deskState_->font();
        stateFont.setPointSize(12);
        stateFont.setBold(true);
        deskState_->setFont(stateFont);
    }
    stack_->setContentsMargins(0, 0, 0, 0);
    session_.navigator = this;
    // F12 on any of the operator's screens brings the room's board forward
    // or sends it back, before a screen's own keys see it.
    qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12 &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        if (board())
            board_->bringForwardOrBack();
        else
            toggleBoard();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// The room's board open or closed, kept in the data folder so that a restart
// (a power cut in the middle of the night) puts it back on the projector.
QString boardStateFile(const Session& session)
{
    return qs(session.race.dataDir()) + QStringLiteral("Board");
}

} // namespace

void MainWindow::start()
{
    showScreen(QStringLiteral("frmmenu"));
    if (!ended_ && QFile::exists(boardStateFile(session_))) toggleBoard();
    if (!ended_ && session_.sharedNight) {
        watchSharedNight();
        // A connection made again after the server was lost is watched anew.
        // Other desks' notices that the connection read while this desk ran
        // a command of its own wait in the connection, not on the socket:
        // they are taken here, so none waits longer than a second.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            watchSharedNight();
            followOtherDesks();
            showDeskState();
        });
        timer->start(1000);
        showDeskState();
    }
}

void MainWindow::watchSharedNight()
{
    DeskPresence* night = session_.sharedNight;
    const int socket = night ? night->changesSocket() : -1;
    if (socket == watchedSocket_) return;
    const bool again = watchedSocket_ >= 0 || notifier_ == nullptr;
    delete notifier_;
    notifier_ = nullptr;
    watchedSocket_ = socket;
    if (socket < 0) return;
    notifier_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { followOtherDesks(); });
    // What the other desks did while this desk was not connected was never told.
    if (again && !ended_) session_.race.followOtherDesks();
}

void MainWindow::followOtherDesks()
{
    DeskPresence* night = session_.sharedNight;
    if (!night || ended_) return;
    if (QApplication::activeModalWidget()) {
        // The desk stays known to the server (and keeps its bettor's turn)
        // while a question waits for the operator.
        night->keepAlive();
        // The handler that asked goes on with the race as it read it.
        if (!followPending_) {
            followPending_ = true;
            QTimer::singleShot(250, this, [this] {
                followPending_ = false;
                followOtherDesks();
            });
        }
        return;
    }
    if (const std::set<std::string> changed = night->takeChanges(); !changed.empty())
        session_.race.followOtherDesks(changed);
    for (const std::string& notice : night->takeNotices())
        session_.dialogs.message(qs(notice), QStringLiteral("The hall's server"));
}

void MainWindow::showDeskState()
{
    DeskPresence* night = session_.sharedNight;
    if (!night || ended_) return;
    const bool answering = night->serverAnswering();
    const QString text = qs(night->deskState());
    // The operator's line only: the room's board shows nothing of the server.
    if (!deskState_ || deskState_->text() == text) return;
    deskState_->setText(text);
    QPalette pal = deskState_->palette();
    pal.setColor(QPalette::Window, answering ? colours::Blue : colours::Red);
    pal.setColor(QPalette::WindowText, colours::White);
    deskState_->setPalette(pal);
}

Screen* MainWindow::create(const QString& name)
{
    Screen* screen = nullptr;
    if (name == QLatin1String("frmmenu"))
        screen = new FrmMenu(session_, this);
    else if (name == QLatin1String("frmhorses"))
        screen = new FrmHorses(session_, this);
    else if (name == QLatin1String("frmbettor"))
        screen = new FrmBettor(session_, this);
    else if (name == QLatin1String("frmaltbet"))
        screen = new FrmAltBet(session_, this);
    else if (name == QLatin1String("frmsummary"))
        screen = new FrmSummary(session_, this);
    else if (name == QLatin1String("frmpaywinners"))
        screen = new FrmPayWinners(session_, this);
    if (screen) stack_->addWidget(screen);
    return screen;
}

Screen* MainWindow::showScreen(const QString& name)
{
    if (Screen* loaded = findScreen(name)) {
        order_.erase(std::find(order_.begin(), order_.end(), loaded));
        order_.push_back(loaded);
        stack_->setCurrentWidget(loaded);
        if (deskState_) deskState_->raise();
        return loaded;
    }
    // A screen is built once and kept; each opening puts its controls back as
    // they were built and loads it afresh, as a new screen would be.
    Screen* screen = nullptr;
    for (Screen* built : built_)
        if (built->objectName() == name) screen = built;
    if (screen) {
        screen->restoreOpeningState();
    } else {
        screen = create(name);
        if (!screen) return nullptr;
        built_.push_back(screen);
        screen->rememberOpeningState();
    }
    order_.push_back(screen);
    session_.race.addListener(screen);
    stack_->setCurrentWidget(screen);
    if (deskState_) deskState_->raise();
    screen->load();
    return screen;
}

void MainWindow::closeScreen(Screen* screen)
{
    const auto it = std::find(order_.begin(), order_.end(), screen);
    if (it == order_.end()) return;
    order_.erase(it);
    session_.race.removeListener(screen);
    screen->hide();
    if (!order_.empty()) stack_->setCurrentWidget(order_.back());
}

Screen* MainWindow::findScreen(const QString& name) const
{
    for (Screen* s : order_)
        if (s->objectName() == name) return s;
    return nullptr;
}

Screen* MainWindow::frontScreen() const
{
    return order_.empty() ? nullptr : order_.back();
}

MainWindow::~MainWindow() = default;

void MainWindow::toggleBoard()
{
    // A closed board stops listening: it costs the operator nothing.
    if (board_ && board_->isVisible()) {
        board_->hide();
        session_.race.removeListener(board_.get());
        QFile::remove(boardStateFile(session_));
        return;
    }
    QFile state(boardStateFile(session_));
    if (state.open(QIODevice::WriteOnly)) state.write("OPEN\r\n"); // the board goes on without it
    if (!board_) board_ = std::make_unique<FrmBoard>(session_, this);
    session_.race.addListener(board_.get());
    session_.race.readForDisplay();
    board_->redraw();
    board_->showForTheRoom();
}

FrmBoard* MainWindow::board() const
{
    return board_ && board_->isVisible() ? board_.get() : nullptr;
}

void MainWindow::exitProgram()
{
    if (ended_) return;
    ended_ = true;
    for (Screen* screen : std::vector<Screen*>(order_)) screen->programEnding();
    if (board_) board_->hide();
    session_.race.closeFiles();
    if (onExit_) onExit_();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!deskState_) return;
    const int height = deskState_->sizeHint().height();
    deskState_->setGeometry(0, this->height() - height, width(), height);
    deskState_->raise();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    exitProgram();
    event->accept();
}

} // namespace stridemark
