#include "frmboard.h"

#include "core/money.h"
#include "screens/controls.h"
#include "screens/screen.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace stridemark {

namespace {

// The odds page is laid out in rows of one unit: the banner takes two, the
// heading, each betting interest's line and the total one each, and the
// line that says whether the betting is open one and a half; what is left of
// the height after the margins is shared out, so a race of 7 interests fills
// the projector as a full one of 21 does. At least 6 lines are counted, so a
// short field's names are not taller than a line can be read across. At
// 1920x1080 a full field's unit is 40 pixels (letters 32 high).
constexpr double UnitsBesideLines = 5.5;
constexpr int FewestLines = 6;
// The odds page's columns and their shares of the width, in percent.
constexpr int OddsColumns = 5;
constexpr int OddsStretch[OddsColumns] = {12, 44, 12, 28, 4};
// The result page's: the place, the finishers, WIN, PLACE and SHOW.
constexpr int ResultColumns = 5;
constexpr int ResultStretch[ResultColumns] = {10, 48, 14, 14, 14};
constexpr double TextOfUnit = 0.8;
constexpr int Margin = 4, SideMargin = 12, ColumnGap = 8, RowGap = 1;
constexpr int WindowedWidth = 1280, WindowedHeight = 720;
const char* const Favourite = "\u2605"; // a star
// The rates in the places the results screen shows them: the winner's row
// has WIN, PLACE and SHOW, the second's PLACE and SHOW, the third's SHOW.
const struct {
    const char* name;
    int row, column;
} RateCells[] = {{"lblwinwin", 0, 2},     {"lblwinplace", 0, 3},  {"lblwinshow", 0, 4},
                 {"lblplaceplace", 1, 3}, {"lblplaceshow", 1, 4}, {"lblshowshow", 2, 4}};

// The letters' size a label was last given, before any shrinking to fit.
int askedPixels(const QLabel* label)
{
    const QVariant asked = label->property("boardPixels");
    return asked.isValid() ? asked.toInt() : label->font().pixelSize();
}

bool labelsShow(const std::vector<QLabel*>& labels, const std::vector<QString>& texts)
{
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i]->text() != texts[i]) return false;
    return true;
}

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

    lblbanner_ = boardLabel(this, QStringLiteral("lblbanner"), colours::Cyan, Qt::AlignHCenter);
    setForeColour(lblbanner_, colours::Red);
    // Nothing of the hall's server shows here (its address, its certificate,
    // an outage): the board is the guests'; the operator's screens say it.

    oddsPage_ = new QWidget(this);
    const char* headings[][2] = {{"lblheadpost", "HORSE"},
                                 {"lblheadname", ""},
                                 {"lblheadodds", "ODDS"},
                                 {"lblheadmoney", "SHARE OF THE MONEY"},
                                 {"lblheadfavourite", ""}};
    for (const auto& heading : headings) {
        QLabel* h = boardLabel(oddsPage_, QString::fromLatin1(heading[0]), QColor());
        h->setText(QString::fromLatin1(heading[1]));
        setForeColour(h, colours::White);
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
    }
    lbltotal_ = boardLabel(oddsPage_, QStringLiteral("lbltotal"), QColor(), Qt::AlignRight);
    setForeColour(lbltotal_, colours::White);
    lblstatus_ = boardLabel(oddsPage_, QStringLiteral("lblstatus"), QColor(), Qt::AlignHCenter);

    resultPage_ = new QWidget(this);
    // Under the banner, the money raised: the house's share of the pools.
    lblraised_ = boardLabel(resultPage_, QStringLiteral("lblraised"), colours::Yellow, Qt::AlignHCenter);
    lblraised_->hide();
    const char* resultHeadings[] = {"", "RESULT", "WIN", "PLACE", "SHOW"};
    for (int c = 0; c < ResultColumns; ++c) {
        QLabel* h = boardLabel(resultPage_, QStringLiteral("lblresulthead%1").arg(c), QColor(),
                               c >= 2 ? Qt::AlignRight : Qt::AlignLeft);
        h->setText(QString::fromLatin1(resultHeadings[c]));
        setForeColour(h, colours::White);
        headings_.push_back(h);
    }
    const char* places[] = {"1ST", "2ND", "3RD"};
    const QColor placeColours[] = {colours::Yellow, colours::Red, colours::Cyan}; // as the results screen marks them
    for (int f = 0; f < 3; ++f) {
        QLabel* place =
            boardLabel(resultPage_, arrayName(QStringLiteral("lblplace"), f), placeColours[f], Qt::AlignHCenter);
        place->setText(QString::fromLatin1(places[f]));
        headings_.push_back(place);
        finishers_[static_cast<std::size_t>(f)] =
            boardLabel(resultPage_, arrayName(QStringLiteral("lblfinisher"), f), colours::Cyan);
    }
    for (std::size_t i = 0; i < rates_.size(); ++i)
        rates_[i] = boardLabel(resultPage_, QString::fromLatin1(RateCells[i].name), colours::White, Qt::AlignRight);
    resultPage_->hide();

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
        onItsOwnDisplay_ = true;
        inFront_ = false;
        if (windowFlags().testFlag(Qt::WindowStaysOnTopHint)) setWindowFlag(Qt::WindowStaysOnTopHint, false);
        winId(); // the native window, to place on the room's display
        if (windowHandle()) windowHandle()->setScreen(room);
        setGeometry(room->geometry());
        showFullScreen();
    } else {
        // On the operator's own display the board opens in front (behind a
        // full-screen window nobody could reach it); F12 sends it back.
        onItsOwnDisplay_ = false;
        const QRect free = operatorScreen ? operatorScreen->availableGeometry() : QRect(0, 0, 1280, 720);
        if (!isVisible()) resize(std::min(WindowedWidth, free.width()), std::min(WindowedHeight, free.height()));
        inFront_ = true;
        if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) setWindowFlag(Qt::WindowStaysOnTopHint, true);
        showNormal();
        raise();
    }
    if (operatorWindow_) operatorWindow_->activateWindow();
}

void FrmBoard::bringForwardOrBack()
{
    if (onItsOwnDisplay_) {
        raise();
        return;
    }
    inFront_ = !inFront_;
    // Changing the flag takes the window down: shown again at once, without the keyboard.
    setWindowFlag(Qt::WindowStaysOnTopHint, inFront_);
    show();
    if (inFront_)
        raise();
    else
        lower();
    if (operatorWindow_) {
        operatorWindow_->raise();
        if (inFront_) raise();
        operatorWindow_->activateWindow();
    }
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
    const QString banner = qs(session_.race.state().bannerText);
    if (lblbanner_->text() != banner) fitText(lblbanner_, banner, askedPixels(lblbanner_));
    const bool settled = session_.race.settlement().settled();
    if (oddsPage_->isHidden() == !settled) {
        oddsPage_->setVisible(!settled);
        resultPage_->setVisible(settled);
    }
    if (settled)
        drawResult();
    else
        drawOdds();
}

void FrmBoard::drawOdds()
{
    const RaceState& race = session_.race.state();
    std::vector<BoardLine> lines = boardLines(race);
    // A scratched horse does not just vanish: the room reads that it is out,
    // on the line where it stood.
    for (const HorseRow& horse : session_.race.card().scratchedHorses()) {
        if (lines.size() >= MaxLines) break;
        BoardLine out;
        out.post = std::atoi(horse.post.c_str());
        out.saddles = horse.saddle;
        out.names = horse.name;
        out.odds = "SCRATCHED";
        out.scratched = true;
        lines.push_back(out);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const BoardLine& a, const BoardLine& b) { return a.post < b.post; });
    const double total = race.horseTotals(RaceTotalRow).total;
    const int shownBefore = linesShown_;
    linesShown_ = static_cast<int>(lines.size());
    // The race on the board: a guest can tell race 1's odds from race 3's,
    // and sees across the board when the betting has closed.
    QString raceLine;
    bool open = true;
    try {
        const RaceInProgress now = session_.race.gate().inProgress();
        raceLine = QStringLiteral("RACE %1").arg(now.race.number);
        open = now.phase == Phase::Betting;
    } catch (const FileError&) {
        // The heading stays as it was; the odds are what the room reads.
    }
    setTextIfChanged(headings_[1], raceLine);
    const QString status = open ? QStringLiteral("BETTING OPEN") : QStringLiteral("BETTING CLOSED");
    if (lblstatus_->text() != status) {
        setBackColour(lblstatus_, open ? colours::Blue : colours::Red);
        setForeColour(lblstatus_, open ? colours::Cyan : colours::White);
        fitText(lblstatus_, status, askedPixels(lblstatus_));
    }
    bool oddsChanged = false;
    for (int k = 0; k < MaxLines; ++k) {
        LineControls& c = lines_[static_cast<std::size_t>(k)];
        const bool shown = k < static_cast<int>(lines.size());
        const bool scratched = shown && lines[static_cast<std::size_t>(k)].scratched;
        for (QWidget* w :
             {static_cast<QWidget*>(c.saddles), static_cast<QWidget*>(c.names), static_cast<QWidget*>(c.odds)})
            if (w->isHidden() == shown) w->setVisible(shown);
        // A scratched line's SCRATCHED runs on across the share's column:
        // it never needs smaller letters than the others.
        for (QWidget* w : {static_cast<QWidget*>(c.bar), static_cast<QWidget*>(c.favourite)})
            if (w->isHidden() == (shown && !scratched)) w->setVisible(shown && !scratched);
        const int oddsWidth = scratched ? scratchedWidth() : columnWidth_[2];
        if (c.odds->width() != oddsWidth) c.odds->resize(oddsWidth, c.odds->height());
        if (!shown) continue;
        const BoardLine& line = lines[static_cast<std::size_t>(k)];
        const QColor colour = line.scratched  ? QColor(160, 160, 160)
                              : line.pool > 0 ? toQColor(race.poolColours[static_cast<std::size_t>(line.pool)])
                                              : colours::Cyan;
        if (c.saddles->text() != qs(line.saddles)) fitText(c.saddles, qs(line.saddles), linePixels_);
        if (c.names->text() != qs(line.names)) fitText(c.names, qs(line.names), linePixels_);
        if (c.odds->text() != qs(line.odds)) {
            fitText(c.odds, qs(line.odds), linePixels_);
            oddsChanged = true;
        }
        setBackColour(c.saddles, colour);
        setBackColour(c.names, colour);
        const double share = total > 0 ? line.money / total : 0;
        c.bar->setShare(share, colour);
        setTextIfChanged(c.bar, total > 0 && !line.scratched
                                    ? QStringLiteral("%1%").arg(static_cast<int>(share * 100 + 0.5))
                                    : QString());
        setTextIfChanged(c.favourite, line.favourite ? QString::fromUtf8(Favourite) : QString());
    }
    setTextIfChanged(lbltotal_, QStringLiteral("TOTAL BET  ") + qs(formatMoney(total, DollarsGrouped)));
    // The rows share the height among the lines, and the total and the status follow the last line.
    if (shownBefore != linesShown_)
        layOut();
    else if (oddsChanged)
        fitOddsColumn();
}

void FrmBoard::fitOddsColumn()
{
    // The odds in one size, so that 42/1 never reads smaller than 4/1; a
    // scratched line's SCRATCHED has the width of its own.
    std::vector<QLabel*> labels;
    std::vector<QString> texts;
    for (const LineControls& c : lines_)
        if (!c.odds->isHidden() && !c.bar->isHidden()) {
            labels.push_back(c.odds);
            texts.push_back(c.odds->text());
        }
    fitTogether(labels, texts, linePixels_);
}

void FrmBoard::drawResult()
{
    const RaceState& race = session_.race.state();
    const PayoffResult& payoff = session_.race.settlement().payoff();
    const std::array<int, 3>& posts = session_.race.settlement().finishers();
    // Each group in one size of letters: the three finishers, the six rates.
    std::vector<QString> names, amounts, twoLines;
    for (const int post : posts) {
        // A finisher that runs in a pool finishes with its pool mates.
        const Finisher finisher = finisherWithPoolMates(race, post);
        names.push_back(qs(finisher.saddles + "  " + finisher.names));
        twoLines.push_back(
            qs(finisher.saddles) +
            (finisher.names.find(" / ") != std::string::npos ? QStringLiteral("\n") : QStringLiteral("  ")) +
            qs(finisher.names));
    }
    // A finisher nobody backed in a pool pays nothing there: "no bets", not $0.00.
    for (const double rate : payoff.rates)
        amounts.push_back(payoff.noWinners ? QString()
                          : rate > 0       ? qs(formatMoney(rate, DollarsGrouped))
                                           : QStringLiteral("no bets"));
    const std::vector<QLabel*> finisherLabels(finishers_.begin(), finishers_.end());
    const std::vector<QLabel*> rateLabels(rates_.begin(), rates_.end());
    // A coupled entry too long for one line in large letters (under three
    // quarters of a single horse's) takes two: its numbers over its names.
    const auto groupFit = [&](const std::vector<QString>& texts) {
        int fit = resultPixels_;
        for (std::size_t i = 0; i < finisherLabels.size(); ++i)
            fit = std::min(fit, fittingPixels(finisherLabels[i], texts[i], resultPixels_));
        return fit;
    };
    if (twoLines != names) {
        const int oneLine = groupFit(names);
        if (oneLine < resultPixels_ * 3 / 4 && groupFit(twoLines) > oneLine) names = twoLines;
    }
    if (!labelsShow(finisherLabels, names)) fitTogether(finisherLabels, names, resultPixels_);
    if (!labelsShow(rateLabels, amounts)) fitTogether(rateLabels, amounts, resultPixels_);
    try {
        const QString heading = QStringLiteral("RACE %1 RESULT").arg(session_.race.gate().raceNumber());
        if (headings_[6]->text() != heading) {
            // Its row's headings in one size: RESULT as large as WIN, PLACE and SHOW.
            std::vector<QLabel*> row(headings_.begin() + OddsColumns, headings_.begin() + OddsColumns + ResultColumns);
            std::vector<QString> texts;
            for (const QLabel* l : row) texts.push_back(l == headings_[6] ? heading : l->text());
            fitTogether(row, texts, askedPixels(headings_[6]));
        }
    } catch (const FileError&) {
    }
    const bool raised = payoff.houseAmount > 0;
    lblraised_->setVisible(raised);
    if (raised) {
        // The night's total too, once an earlier race of the night raised money.
        QString text = QStringLiteral("RAISED FOR THE CAUSE  ") + qs(formatMoney(payoff.houseAmount, DollarsGrouped));
        try {
            // The night's record, read where it is kept (the hall's server may be away).
            if (const double before = session_.race.night().raisedBefore(); before > 0)
                text += QStringLiteral("   TONIGHT  ") + qs(formatMoney(before + payoff.houseAmount, DollarsGrouped));
        } catch (const FileError&) {
            // This race's alone until the record can be read again.
        }
        if (lblraised_->text() != text) fitText(lblraised_, text, askedPixels(lblraised_));
    }
}

int FrmBoard::fittingPixels(const QLabel* label, const QString& text, int pixels)
{
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(std::max(8, pixels));
    const int room = label->width() - 2 * std::max(0, label->indent()) - 4;
    if (room <= 0 || text.isEmpty()) return font.pixelSize();
    // A text of several lines (a coupled finisher) fits by its widest line,
    // and its lines one under the other within the label's height.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto fits = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        for (const QString& line : lines)
            if (metrics.horizontalAdvance(line) > room) return false;
        return lines.size() == 1 || metrics.lineSpacing() * lines.size() <= label->height() - 4;
    };
    while (font.pixelSize() > 8 && !fits(font)) {
        const int wide = QFontMetrics(font).horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0));
        const int smaller = wide > room ? static_cast<int>(static_cast<long long>(font.pixelSize()) * room / wide)
                                        : font.pixelSize() - 1;
        font.setPixelSize(std::max(8, std::min(font.pixelSize() - 1, smaller)));
    }
    return font.pixelSize();
}

void FrmBoard::fitText(QLabel* label, const QString& text, int pixels)
{
    fitTogether({label}, {text}, pixels);
}

void FrmBoard::fitTogether(const std::vector<QLabel*>& labels, const std::vector<QString>& texts, int pixels)
{
    int fitting = std::max(8, pixels);
    for (std::size_t i = 0; i < labels.size(); ++i)
        fitting = std::min(fitting, fittingPixels(labels[i], texts[i], pixels));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        QLabel* label = labels[i];
        // The largest size asked for stays on the label, so that a shorter
        // text later grows back to it.
        label->setProperty("boardPixels", pixels);
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(fitting);
        if (label->font() != font) label->setFont(font);
        if (label->text() != texts[i]) label->setText(texts[i]);
    }
}

void FrmBoard::layOut()
{
    const int lines = std::clamp(linesShown_, FewestLines, static_cast<int>(MaxLines));
    const int unit = std::max(12, static_cast<int>((height() - 2 * Margin) / (UnitsBesideLines + lines)));
    linePixels_ = static_cast<int>(unit * TextOfUnit);
    const int left = SideMargin, across = std::max(100, width() - 2 * SideMargin);
    int y = Margin;
    lblbanner_->setGeometry(left, y, across, 2 * unit - RowGap);
    fitText(lblbanner_, lblbanner_->text(), unit * 6 / 5);
    y += 2 * unit;
    const QRect page(left, y, across, std::max(unit, height() - Margin - y));

    // The odds page: the heading, a line per betting interest, the total, and
    // whether the betting is open.
    oddsPage_->setGeometry(page);
    const int usable = across - ColumnGap * (OddsColumns - 1);
    int x = 0;
    for (int col = 0; col < OddsColumns; ++col) {
        columnX_[col] = x;
        columnWidth_[col] = usable * OddsStretch[col] / 100;
        x += columnWidth_[col] + ColumnGap;
    }
    const auto place = [&](QWidget* w, int col, int row) {
        w->setGeometry(columnX_[col], row * unit, columnWidth_[col], unit - RowGap);
    };
    for (int col = 0; col < OddsColumns; ++col) {
        place(headings_[static_cast<std::size_t>(col)], col, 0);
        fitText(headings_[static_cast<std::size_t>(col)], headings_[static_cast<std::size_t>(col)]->text(),
                linePixels_);
    }
    QFont barFont = font();
    barFont.setBold(true);
    barFont.setPixelSize(linePixels_);
    for (int k = 0; k < MaxLines; ++k) {
        LineControls& c = lines_[static_cast<std::size_t>(k)];
        place(c.saddles, 0, k + 1);
        place(c.names, 1, k + 1);
        place(c.odds, 2, k + 1);
        place(c.bar, 3, k + 1);
        place(c.favourite, 4, k + 1);
        if (c.bar->isHidden()) // a scratched line: SCRATCHED across the share's column
            c.odds->resize(scratchedWidth(), c.odds->height());
        for (QLabel* l : {c.saddles, c.names, c.odds, c.favourite}) fitText(l, l->text(), linePixels_);
        if (c.bar->font() != barFont) c.bar->setFont(barFont);
    }
    fitOddsColumn();
    const int shown = std::min(linesShown_, static_cast<int>(MaxLines));
    lbltotal_->setGeometry(0, (shown + 1) * unit, across, unit - RowGap);
    fitText(lbltotal_, lbltotal_->text(), linePixels_);
    lblstatus_->setGeometry(0, (shown + 2) * unit, across, unit * 3 / 2 - RowGap);
    fitText(lblstatus_, lblstatus_->text(), unit * 6 / 5);

    // The result page: the money raised, the heading, and the three
    // finishers each in a row of its own, sized by the height alone, so that
    // it reads the same for 1 betting interest as for 21.
    resultPage_->setGeometry(page);
    const int raisedRow = page.height() * 16 / 100, headingRow = page.height() * 12 / 100;
    const int finisherRow = (page.height() - raisedRow - headingRow) / 3;
    resultPixels_ = finisherRow / 2;
    lblraised_->setGeometry(0, 0, across, raisedRow - 4);
    fitText(lblraised_, lblraised_->text(), raisedRow * 6 / 10);
    const int resultUsable = across - ColumnGap * (ResultColumns - 1);
    int rx = 0;
    std::array<int, ResultColumns> resultX{}, resultWidth{};
    for (int col = 0; col < ResultColumns; ++col) {
        resultX[static_cast<std::size_t>(col)] = rx;
        resultWidth[static_cast<std::size_t>(col)] = resultUsable * ResultStretch[col] / 100;
        rx += resultWidth[static_cast<std::size_t>(col)] + ColumnGap;
    }
    const auto cell = [&](QLabel* l, int col, int top, int tall) {
        l->setGeometry(resultX[static_cast<std::size_t>(col)], top, resultWidth[static_cast<std::size_t>(col)],
                       tall - 6);
    };
    const auto fitAll = [](const std::vector<QLabel*>& labels, int pixels) {
        std::vector<QString> texts;
        for (const QLabel* l : labels) texts.push_back(l->text());
        fitTogether(labels, texts, pixels);
    };
    std::vector<QLabel*> resultHeadings, places;
    for (int col = 0; col < ResultColumns; ++col) {
        QLabel* heading = headings_[static_cast<std::size_t>(OddsColumns + col)];
        cell(heading, col, raisedRow, headingRow);
        resultHeadings.push_back(heading);
    }
    for (int f = 0; f < 3; ++f) {
        const int top = raisedRow + headingRow + f * finisherRow;
        QLabel* placeLabel = headings_[static_cast<std::size_t>(OddsColumns + ResultColumns + f)];
        cell(placeLabel, 0, top, finisherRow);
        places.push_back(placeLabel);
        cell(finishers_[static_cast<std::size_t>(f)], 1, top, finisherRow);
    }
    for (std::size_t i = 0; i < rates_.size(); ++i)
        cell(rates_[i], RateCells[i].column, raisedRow + headingRow + RateCells[i].row * finisherRow, finisherRow);
    fitAll(resultHeadings, headingRow * 6 / 10);
    fitAll(places, resultPixels_);
    fitAll(std::vector<QLabel*>(finishers_.begin(), finishers_.end()), resultPixels_);
    fitAll(std::vector<QLabel*>(rates_.begin(), rates_.end()), resultPixels_);
}

void FrmBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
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
