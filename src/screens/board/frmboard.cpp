#include "frmboard.h"

#include "core/money.h"
#include "screens/controls.h"
#include "screens/screen.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace stridemark {

namespace {

// The board is laid out in rows of one unit: the banner takes two, the
// heading, each betting interest's line and the total one each; what is left
// of the height after the margins and the gaps between rows is shared out, so
// a race of 7 interests fills the projector as a full one of 21 does. At
// least 8 lines are counted, so that a short field's names still fit across;
// at 1920x1080 a full field's unit is 41 pixels (text 30).
constexpr int UnitsBesideLines = 4;
constexpr int FewestLines = 6;
// The odds page's columns and their shares of the width, in percent.
constexpr int OddsColumns = 5;
constexpr int OddsStretch[OddsColumns] = {12, 44, 12, 28, 4};
constexpr double TextOfUnit = 0.75;
constexpr int Margin = 4, RowGap = 1, BannerGap = 4;
constexpr int RowGaps = PostCount + 1;  // between the heading, the lines and the total
constexpr int ResultUnits = 3;          // a finisher's row on the result page
constexpr double ResultTextScale = 1.6; // its text, against a line's
constexpr int WindowedWidth = 1280, WindowedHeight = 720;
const char* const Favourite = "\u2605"; // a star

void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text) label->setText(text);
}

QLabel* boardLabel(QWidget* parent, const QString& name, const QColor& back, Qt::Alignment align = Qt::AlignLeft)
{
    QLabel* l = makeLabel(parent, name, QString(), back);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setFocusPolicy(Qt::NoFocus);
    l->setIndent(6);
    l->setWordWrap(false);
    return l;
}

} // namespace

void ShareBar::setShare(double share, const QColor& colour)
{
    share = std::clamp(share, 0.0, 1.0);
    if (share == share_ && colour == colour_) return;
    share_ = share;
    colour_ = colour;
    update();
}

void ShareBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colours::Blue);
    const int filled = static_cast<int>(width() * share_ + 0.5);
    if (filled > 0) p.fillRect(QRect(0, 2, filled, height() - 4), colour_);
    p.setFont(font());
    p.setPen(filled > width() / 2 ? colours::Black : colours::White);
    p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | (filled > width() / 2 ? Qt::AlignLeft : Qt::AlignRight),
               text());
}

FrmBoard::FrmBoard(Session& session, QWidget* operatorWindow)
    : QWidget(nullptr, Qt::Window), session_(session), operatorWindow_(operatorWindow)
{
    setObjectName(QStringLiteral("frmboard"));
    setWindowTitle(QStringLiteral("Stridemark - Room Board"));
    // Shown and redrawn without ever taking the keyboard from the operator.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::Blue);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, Margin, 12, Margin);
    outer->setSpacing(BannerGap);
    lblbanner_ = boardLabel(this, QStringLiteral("lblbanner"), colours::Cyan, Qt::AlignHCenter);
    setForeColour(lblbanner_, colours::Red);
    outer->addWidget(lblbanner_);
    pages_ = new QStackedLayout;
    outer->addLayout(pages_, 1);
    if (session_.sharedNight) {
        // Where the board's figures come from: the room sees when they stop following.
        auto* state = new QLabel(this);
        state->setObjectName(QStringLiteral("lbldeskstate"));
        QPalette statePalette = state->palette();
        statePalette.setColor(QPalette::WindowText, colours::Cyan);
        state->setPalette(statePalette);
        outer->addWidget(state);
    }

    oddsPage_ = new QWidget(this);
    auto* grid = new QGridLayout(oddsPage_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(RowGap);
    const char* headings[][2] = {{"lblheadpost", "HORSE"},
                                 {"lblheadname", ""},
                                 {"lblheadodds", "ODDS"},
                                 {"lblheadmoney", "SHARE OF THE MONEY"},
                                 {"lblheadfavourite", ""}};
    for (int c = 0; c < 5; ++c) {
        QLabel* h = boardLabel(oddsPage_, QString::fromLatin1(headings[c][0]), QColor());
        h->setText(QString::fromLatin1(headings[c][1]));
        setForeColour(h, colours::White);
        grid->addWidget(h, 0, c);
        headings_.push_back(h);
    }
    for (int k = 0; k < MaxLines; ++k) {
        LineControls& line = lines_[static_cast<std::size_t>(k)];
        line.saddles = boardLabel(oddsPage_, arrayName(QStringLiteral("lblsaddles"), k), colours::Cyan);
        line.names = boardLabel(oddsPage_, arrayName(QStringLiteral("lblnames"), k), colours::Cyan);
        line.odds = boardLabel(oddsPage_, arrayName(QStringLiteral("lblodds"), k), colours::White);
        line.bar = new ShareBar(oddsPage_);
        line.bar->setObjectName(arrayName(QStringLiteral("barshare"), k));
        setForeColour(line.bar, colours::White);
        line.favourite =
            boardLabel(oddsPage_, arrayName(QStringLiteral("lblfavourite"), k), QColor(), Qt::AlignHCenter);
        setForeColour(line.favourite, colours::Yellow);
        grid->addWidget(line.saddles, k + 1, 0);
        grid->addWidget(line.names, k + 1, 1);
        grid->addWidget(line.odds, k + 1, 2);
        grid->addWidget(line.bar, k + 1, 3);
        grid->addWidget(line.favourite, k + 1, 4);
    }
    lbltotal_ = boardLabel(oddsPage_, QStringLiteral("lbltotal"), QColor(), Qt::AlignRight);
    setForeColour(lbltotal_, colours::White);
    grid->addWidget(lbltotal_, MaxLines + 1, 0, 1, 5);
    grid->setRowStretch(MaxLines + 2, 1);
    for (int c = 0; c < OddsColumns; ++c) grid->setColumnStretch(c, OddsStretch[c]);
    // Every cell is sized by the board's columns, never by its text.
    for (QLabel* l : oddsPage_->findChildren<QLabel*>()) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (const LineControls& c : lines_) c.bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pages_->addWidget(oddsPage_);

    resultPage_ = new QWidget(this);
    auto* resultOuter = new QVBoxLayout(resultPage_);
    resultOuter->setContentsMargins(0, 0, 0, 0);
    resultOuter->setSpacing(4);
    // Under the banner, the money raised: the house's share of the pools.
    lblraised_ = boardLabel(resultPage_, QStringLiteral("lblraised"), colours::Yellow, Qt::AlignHCenter);
    lblraised_->hide();
    resultOuter->addWidget(lblraised_);
    auto* result = new QGridLayout;
    resultOuter->addLayout(result, 1);
    result->setContentsMargins(0, 0, 0, 0);
    result->setHorizontalSpacing(8);
    result->setVerticalSpacing(6);
    const char* resultHeadings[] = {"", "RESULT", "WIN", "PLACE", "SHOW"};
    for (int c = 0; c < 5; ++c) {
        QLabel* h = boardLabel(resultPage_, QStringLiteral("lblresulthead%1").arg(c), QColor(),
                               c >= 2 ? Qt::AlignRight : Qt::AlignLeft);
        h->setText(QString::fromLatin1(resultHeadings[c]));
        setForeColour(h, colours::White);
        result->addWidget(h, 0, c);
        headings_.push_back(h);
    }
    const char* places[] = {"1ST", "2ND", "3RD"};
    const QColor placeColours[] = {colours::Yellow, colours::Red, colours::Cyan}; // as the results screen marks them
    for (int f = 0; f < 3; ++f) {
        QLabel* place =
            boardLabel(resultPage_, arrayName(QStringLiteral("lblplace"), f), placeColours[f], Qt::AlignHCenter);
        place->setText(QString::fromLatin1(places[f]));
        result->addWidget(place, f + 1, 0);
        headings_.push_back(place);
        finishers_[static_cast<std::size_t>(f)] =
            boardLabel(resultPage_, arrayName(QStringLiteral("lblfinisher"), f), colours::Cyan);
        result->addWidget(finishers_[static_cast<std::size_t>(f)], f + 1, 1);
    }
    // The rates in the places the results screen shows them: the winner's
    // row has WIN, PLACE and SHOW, the second's PLACE and SHOW, the third's SHOW.
    const struct {
        const char* name;
        int row, column;
    } rates[] = {{"lblwinwin", 1, 2},     {"lblwinplace", 1, 3},  {"lblwinshow", 1, 4},
                 {"lblplaceplace", 2, 3}, {"lblplaceshow", 2, 4}, {"lblshowshow", 3, 4}};
    for (std::size_t i = 0; i < rates_.size(); ++i) {
        rates_[i] = boardLabel(resultPage_, QString::fromLatin1(rates[i].name), colours::White, Qt::AlignRight);
        result->addWidget(rates_[i], rates[i].row, rates[i].column);
    }
    result->setRowStretch(4, 1);
    // Sized by the board's columns: a long coupled entry never widens the board.
    for (QLabel* l : resultPage_->findChildren<QLabel*>())
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const int resultStretch[] = {8, 56, 12, 12, 12};
    for (int c = 0; c < 5; ++c) result->setColumnStretch(c, resultStretch[c]);
    pages_->addWidget(resultPage_);

    connect(qApp, &QGuiApplication::screenAdded, this, [this] {
        if (isVisible()) showForTheRoom();
    });
    redraw();
}

FrmBoard::~FrmBoard()
{
    session_.race.removeListener(this);
}

void FrmBoard::showForTheRoom()
{
    QScreen* operatorScreen = operatorWindow_ ? operatorWindow_->screen() : QGuiApplication::primaryScreen();
    QScreen* room = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s != operatorScreen) {
            room = s;
            break;
        }
    if (room) {
        winId(); // the native window, to place on the room's display
        if (windowHandle()) windowHandle()->setScreen(room);
        setGeometry(room->geometry());
        showFullScreen();
    } else if (!isVisible()) {
        resize(WindowedWidth, WindowedHeight);
        showNormal();
    }
    if (operatorWindow_) operatorWindow_->activateWindow();
}

void FrmBoard::redrawSoon()
{
    // Many changes in one handler (a scratch's refunds, a BOARD bet) make one
    // redraw, after the handler has returned.
    if (redrawPending_) return;
    redrawPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            redrawPending_ = false;
            redraw();
        },
        Qt::QueuedConnection);
}

void FrmBoard::redraw()
{
    setTextIfChanged(lblbanner_, qs(session_.race.state().bannerText));
    if (session_.race.settlement().settled())
        drawResult();
    else
        drawOdds();
}

void FrmBoard::drawOdds()
{
    pages_->setCurrentWidget(oddsPage_);
    const RaceState& race = session_.race.state();
    std::vector<BoardLine> lines = boardLines(race);
    // A scratched horse does not just vanish: the room reads that it is out.
    for (const HorseRow& horse : session_.race.card().scratchedHorses()) {
        if (lines.size() >= MaxLines) break;
        BoardLine out;
        out.saddles = horse.saddle;
        out.names = horse.name;
        out.odds = "SCRATCHED";
        out.scratched = true;
        lines.push_back(out);
    }
    const double total = race.horseTotals(RaceTotalRow).total;
    bool namesChanged = static_cast<int>(lines.size()) != linesShown_;
    linesShown_ = static_cast<int>(lines.size());
    // The race on the board: a guest can tell race 1's odds from race 3's.
    QString raceLine;
    try {
        const RaceInProgress now = session_.race.night().inProgress();
        raceLine = QStringLiteral("RACE %1").arg(now.race.number) +
                   (now.phase == Phase::Betting ? QString() : QStringLiteral(" - BETTING CLOSED"));
    } catch (const FileError&) {
        // The heading stays as it was; the odds are what the room reads.
    }
    setTextIfChanged(headings_[1], raceLine);
    for (int k = 0; k < MaxLines; ++k) {
        LineControls& c = lines_[static_cast<std::size_t>(k)];
        const bool shown = k < static_cast<int>(lines.size());
        for (QWidget* w :
             {static_cast<QWidget*>(c.saddles), static_cast<QWidget*>(c.names), static_cast<QWidget*>(c.odds),
              static_cast<QWidget*>(c.bar), static_cast<QWidget*>(c.favourite)})
            if (w->isHidden() == shown) w->setVisible(shown);
        if (!shown) {
            for (QLabel* l : {c.saddles, c.names, c.odds, static_cast<QLabel*>(c.bar), c.favourite})
                setTextIfChanged(l, QString());
            continue;
        }
        const BoardLine& line = lines[static_cast<std::size_t>(k)];
        const QColor colour = line.scratched  ? QColor(160, 160, 160)
                              : line.pool > 0 ? toQColor(race.poolColours[static_cast<std::size_t>(line.pool)])
                                              : colours::Cyan;
        setTextIfChanged(c.saddles, qs(line.saddles));
        if (c.names->text() != qs(line.names)) {
            c.names->setText(qs(line.names));
            namesChanged = true;
        }
        setTextIfChanged(c.odds, qs(line.odds));
        setBackColour(c.saddles, colour);
        setBackColour(c.names, colour);
        const double share = total > 0 ? line.money / total : 0;
        c.bar->setShare(share, colour);
        setTextIfChanged(c.bar, total > 0 && !line.scratched
                                    ? QStringLiteral("%1%").arg(static_cast<int>(share * 100 + 0.5))
                                    : QString());
        setTextIfChanged(c.favourite, line.favourite ? QString::fromUtf8(Favourite) : QString());
    }
    setTextIfChanged(lbltotal_, QStringLiteral("TOTAL BET  ") + session_.money(total));
    // The rows share the height among the interests shown, and the text fits the longest name.
    if (namesChanged) sizeText();
}

void FrmBoard::drawResult()
{
    pages_->setCurrentWidget(resultPage_);
    const RaceState& race = session_.race.state();
    const PayoffResult& payoff = session_.race.settlement().payoff();
    const std::array<int, 3>& posts = session_.race.settlement().finishers();
    for (std::size_t f = 0; f < posts.size(); ++f) {
        const int post = posts[f];
        // A finisher that runs in a pool finishes with its pool mates.
        const Finisher finisher = finisherWithPoolMates(race, post);
        setTextIfChanged(finishers_[f], qs(finisher.saddles + "  " + finisher.names));
    }
    // A finisher nobody backed in a pool pays nothing there: "no bets", not 0.00.
    for (std::size_t i = 0; i < rates_.size(); ++i)
        setTextIfChanged(rates_[i], payoff.noWinners      ? QString()
                                    : payoff.rates[i] > 0 ? session_.money(payoff.rates[i])
                                                          : QStringLiteral("no bets"));
    try {
        setTextIfChanged(headings_[6], QStringLiteral("RACE %1 RESULT").arg(session_.race.night().raceNumber()));
    } catch (const FileError&) {
    }
    const bool raised = payoff.houseAmount > 0;
    lblraised_->setVisible(raised);
    if (raised) {
        // The night's total too, once an earlier race of the night raised money.
        QString text = QStringLiteral("RAISED FOR THE CAUSE  ") + qs(formatMoney(payoff.houseAmount, DollarsGrouped));
        if (session_.race.night().raisedBefore() > 0)
            text += QStringLiteral("   TONIGHT  ") +
                    qs(formatMoney(session_.race.night().raisedBefore() + payoff.houseAmount, DollarsGrouped));
        setTextIfChanged(lblraised_, text);
    }
}

void FrmBoard::sizeText()
{
    const int lines = std::clamp(linesShown_, FewestLines, static_cast<int>(MaxLines));
    const int unit = std::max(12, (height() - 2 * Margin - BannerGap - RowGaps * RowGap) / (UnitsBesideLines + lines));
    QFont text = font();
    text.setBold(true);
    text.setPixelSize(std::max(10, static_cast<int>(unit * TextOfUnit)));
    // As large as the height allows, but every text within its column's
    // share of the width: the board never grows past its display for a
    // long coupled entry or a heading.
    const auto overflow = [&](const QFont& f, bool headingsOnly) {
        const QFontMetrics metrics(f);
        double worst = 0;
        for (int col = 0; col < OddsColumns; ++col) {
            const double room = width() * OddsStretch[col] / 100.0 - 20;
            std::vector<const QLabel*> column;
            if (headingsOnly)
                column.push_back(headings_[static_cast<std::size_t>(col)]);
            else
                for (const LineControls& c : lines_) {
                    const QLabel* cells[] = {c.saddles, c.names, c.odds, nullptr, c.favourite};
                    if (cells[col] && !cells[col]->isHidden()) column.push_back(cells[col]);
                }
            for (const QLabel* l : column) worst = std::max(worst, metrics.horizontalAdvance(l->text()) / room);
        }
        return worst;
    };
    const auto shrinkToFit = [&](QFont& f, bool headingsOnly) {
        for (double over = overflow(f, headingsOnly); over > 1 && f.pixelSize() > 10; over = overflow(f, headingsOnly))
            f.setPixelSize(std::max(10, std::min(f.pixelSize() - 1, static_cast<int>(f.pixelSize() / over))));
    };
    shrinkToFit(text, false);
    // The headings are read once: they may be smaller than the lines.
    QFont heading = text;
    shrinkToFit(heading, true);
    QFont banner = text;
    banner.setItalic(true);
    banner.setPixelSize(text.pixelSize() * 3 / 2);
    QFont result = text;
    result.setPixelSize(static_cast<int>(text.pixelSize() * ResultTextScale));
    lblbanner_->setFont(banner);
    lblbanner_->setFixedHeight(2 * unit);
    lblraised_->setFont(banner);
    lblraised_->setFixedHeight(2 * unit);
    for (LineControls& c : lines_)
        for (QWidget* w :
             {static_cast<QWidget*>(c.saddles), static_cast<QWidget*>(c.names), static_cast<QWidget*>(c.odds),
              static_cast<QWidget*>(c.bar), static_cast<QWidget*>(c.favourite)}) {
            w->setFont(text);
            w->setFixedHeight(unit - RowGap);
        }
    for (QLabel* h : headings_) {
        h->setFont(h->parentWidget() == resultPage_ ? result : heading);
        h->setFixedHeight(h->parentWidget() == resultPage_ ? ResultUnits * unit : unit - RowGap);
    }
    lbltotal_->setFont(text);
    lbltotal_->setFixedHeight(unit - RowGap);
    for (QLabel* l : finishers_) {
        l->setFont(result);
        l->setFixedHeight(ResultUnits * unit);
    }
    for (QLabel* l : rates_) {
        l->setFont(result);
        l->setFixedHeight(ResultUnits * unit);
    }
}

void FrmBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sizeText();
}

void FrmBoard::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

// A double-click is the board's only control: it never takes the keyboard,
// so F11 stays the operator's.
void FrmBoard::mouseDoubleClickEvent(QMouseEvent*)
{
    toggleFullScreen();
}

} // namespace stridemark
