#pragma once

#include "screens/session.h"

#include "night/bettinginterests.h"
#include "desk/racelistener.h"

#include <QLabel>
#include <QWidget>

#include <array>
#include <vector>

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
    // Where the board shares the operator's display: brings it in front of
    // the operator's window, or sends it behind (F12 on the operator's screens).
    void bringForwardOrBack();
    // True while the board shares the operator's display and stands in front.
    bool inFront() const { return inFront_; }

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
    // Places every row and sizes its letters from the window's size and the
    // number of lines: no row is ever sized by its text, so the board is never
    // larger than its display, whatever it shows.
    void layOut();
    // The text set in the largest letters up to pixels that fit the label's width.
    static void fitText(QLabel* label, const QString& text, int pixels);
    // The texts set in one size of letters, the largest up to pixels in which
    // every one fits its label.
    static void fitTogether(const std::vector<QLabel*>& labels, const std::vector<QString>& texts, int pixels);
    static int fittingPixels(const QLabel* label, const QString& text, int pixels);
    // The odds of the lines running (not the scratched ones) in one size of letters.
    void fitOddsColumn();

    Session& session_;
    QWidget* operatorWindow_;
    bool redrawPending_ = false;
    bool inFront_ = false;
    bool onItsOwnDisplay_ = false;
    int linePixels_ = 20;   // a line's letters, as large as the rows allow
    int resultPixels_ = 40; // a finisher's
    QLabel* lblbanner_;
    QLabel* lblraised_;
    QLabel* lblstatus_; // BETTING OPEN or BETTING CLOSED, across the board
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
    int linesShown_ = MaxLines;                    // the betting interests on the board now
    std::array<int, 5> columnX_{}, columnWidth_{}; // the odds page's columns
    // A scratched line's SCRATCHED: from the odds column to the board's edge.
    int scratchedWidth() const { return columnX_.back() + columnWidth_.back() - columnX_[2]; }
    std::vector<QLabel*> headings_; // the odds page's five, then the result page's five and 1ST 2ND 3RD
    std::array<QLabel*, 3> finishers_{};
    std::array<QLabel*, 6> rates_{}; // WinWin WinPlace WinShow PlacePlace PlaceShow ShowShow
};

} // namespace stridemark
