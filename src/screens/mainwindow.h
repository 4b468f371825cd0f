#pragma once

#include "session.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QStackedLayout;

class QSocketNotifier;
class QLabel;

namespace stridemark {

class FrmBoard;

// The one frameless full-screen window. It holds the stack of screens: the
// main menu at the bottom for the whole run, the screen in front on top.
class MainWindow : public QWidget, public Navigator {
    Q_OBJECT
public:
    using ExitHandler = std::function<void()>;

    MainWindow(Session& session, ExitHandler onExit, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Creates the main menu and runs its Load: the program's start-up.
    void start();

    Screen* showScreen(const QString& name) override;
    void closeScreen(Screen* screen) override;
    // The open screen of that name, for the scenario runner's frmname.NAME.
    Screen* findScreen(const QString& name) const;
    Screen* frontScreen() const override;
    void exitProgram() override;
    void toggleBoard() override;
    // The room's board while it is open, else null.
    FrmBoard* board() const;
    bool ended() const { return ended_; }
    // A shared night: what the other desks committed, read in and shown now
    // (as soon as the server tells of it; never under an open question).
    void followOtherDesks();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Screen* create(const QString& name);
    // The connection to the hall's server watched for the other desks'
    // changes; watched anew once it has connected again.
    void watchSharedNight();
    // Where this desk sells, or since when its server has not answered, on
    // every screen and the room's board.
    void showDeskState();

    Session& session_;
    ExitHandler onExit_;
    QStackedLayout* stack_;
    std::vector<Screen*> order_; // the open screens; back() is in front
    std::vector<Screen*> built_; // every screen built so far, open or not
    bool ended_ = false;
    std::unique_ptr<FrmBoard> board_;
    QSocketNotifier* notifier_ = nullptr;
    int watchedSocket_ = -1;
    bool followPending_ = false;
    QLabel* deskState_ = nullptr;
};

} // namespace stridemark
