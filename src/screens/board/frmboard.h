#pragma once

#include "screens/session.h"

#include "race/bettinginterests.h"
#include "race/racelistener.h"

#include <QLabel>
#include <QWidget>

#include <array>
#include <vector>

class QStackedLayout;

namespace stridemark {

// A label that is also a bar: filled from the left to its share of the width,
// in the colour of the betting interest, with the share written on it.
class ShareBar : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setShare(double share, const QColor& colour);
    double share() const { return share_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double share_ = 0;
    QColor colour_;
};

// The room's board: a window of its own, full-screen on a second display when
// there is one, showing the odds while the race is bet and the result once the
// payoff is calculated. It listens to the race, redraws at most once per turn
// of the event loop, reads no file and never takes the operator's keyboard.
class FrmBoard : public QWidget, public RaceListener {
    Q_OBJECT
public:
    static constexpr int MaxLines = PostCount;

    FrmBoard(Session& session, QWidget* operatorWindow);
    ~FrmBoard() override;

    // Shows the board on the display the room sees: full-screen on a display
    // other than the operator's, or as an ordinary window when there is one.
    void showForTheRoom();
    // Draws the race as it stands now (the deferred redraw runs this).
    void redraw();

    void cardChanged() override { redrawSoon(); }
    void rosterChanged() override {}
    void moneyChanged() override { redrawSoon(); }
    void resultsChanged() override { redrawSoon(); }
    void phaseChanged() override { redrawSoon(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void redrawSoon();
    void drawOdds();
    void drawResult();
    void toggleFullScreen();
    void sizeText();

    Session& session_;
    QWidget* operatorWindow_;
    bool redrawPending_ = false;
    QLabel* lblbanner_;
    QLabel* lblraised_;
    QStackedLayout* pages_;
    QWidget* oddsPage_;
    QWidget* resultPage_;
    QLabel* lbltotal_;
    struct LineControls {
        QLabel* saddles;
        QLabel* names;
        QLabel* odds;
        ShareBar* bar;
        QLabel* favourite;
    };
    std::array<LineControls, MaxLines> lines_{};
    int linesShown_ = MaxLines; // the betting interests on the board now
    std::vector<QLabel*> headings_;
    std::array<QLabel*, 3> finishers_{};
    std::array<QLabel*, 6> rates_{}; // WinWin WinPlace WinShow PlacePlace PlaceShow ShowShow
};

} // namespace stridemark
