/*
 * Shows the money bet on the race as a read-only table, one row for each post position and a
 * totals row beneath. The constructor builds the empty boxes once and keeps pointers to them by
 * row and column. Opening the screen and each change of money then go through the same redraw,
 * which copies the race's current state into the boxes. Nothing is added up or stored here, so the
 * table cannot drift from the race's own figures.
 */
#include "frmsummary.h"

#include "screens/controls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace stridemark {

namespace {
// Stands in for a zero amount in a horse's row, so the eye finds the horses with money on them.
const QString Blank = QStringLiteral(" ");
}

FrmSummary::FrmSummary(Session& session, QWidget* parent) : Screen(session, QStringLiteral("frmsummary"), parent)
{
    setWindowTitle(QStringLiteral("Summary"));
    auto* grid = new QGridLayout(body());
    grid->setVerticalSpacing(2);
    QFont cellFont = font();
    cellFont.setPointSize(11);
    cellFont.setBold(true);
    // The order must match the column constants: this index also picks the grid column and the
    // place in cells_, which showMoney addresses by name.
    const struct {
        const char* label;
        const char* caption;
        const char* box;
        const char* tooltip;
        bool rightAligned;
    } columns[ColumnCount] = {
        {"lblnumber", "NUM", "txtnumber", "The horse number on the saddle cloth", false},
        {"lblhorse", "HORSE", "txthorse", "The name of the horse - horses are in post position sequence", false},
        {"lblwin", "WIN$", "txtwin", "Amount bet to win or come in first", true},
        {"lblplace", "PLACE$", "txtplace", "Amount bet to place or come in second", true},
        {"lblshow", "SHOW$", "txtshow", "Amount bet to show or come in third", true},
        {"lbltotal", "TOTAL$", "txttotal", "", true},
        {"lblodds", "ODDS", "txtodds",
         "The degree to which the bettors in this race like this horse - Total bet on this race divided by "
         "total bet on this horse",
         false},
    };
    for (int c = 0; c < ColumnCount; ++c) {
        QLabel* heading =
            makeLabel(body(), QString::fromLatin1(columns[c].label), QString::fromLatin1(columns[c].caption), QColor(),
                      QString::fromLatin1(columns[c].tooltip));
        heading->setFont(cellFont);
        grid->addWidget(heading, 0, c);
        // Grid row 0 holds the headings, so the box at index 2 sits in grid row 3 and shows horse
        // 3; the totals come at PostCount + 1.
        for (int i = 0; i < PostCount; ++i) {
            QLineEdit* box =
                makeBox(body(), arrayName(QString::fromLatin1(columns[c].box), i), QStringLiteral(" "), true);
            box->setFont(cellFont);
            if (columns[c].rightAligned) box->setAlignment(Qt::AlignRight);
            grid->addWidget(box, i + 1, c);
            cells_[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] = box;
        }
    }
    lbltotals_ = makeLabel(body(), QStringLiteral("lbltotals"), QStringLiteral("TOTALS"));
    lbltotals_->setFont(cellFont);
    grid->addWidget(lbltotals_, PostCount + 1, 1, Qt::AlignRight);
    const char* totalNames[] = {"txtwintotal", "txtplacetotal", "txtshowtotal", "txttotaltotal"};
    for (int t = 0; t < 4; ++t) {
        QLineEdit* box = makeBox(body(), QString::fromLatin1(totalNames[t]), QStringLiteral(" "), true);
        box->setFont(cellFont);
        if (t == 0) box->setAlignment(Qt::AlignRight);
        // The four totals stand under the four money columns, which must therefore be consecutive
        // from WinMoney on.
        grid->addWidget(box, PostCount + 1, WinMoney + t);
        totals_[static_cast<std::size_t>(t)] = box;
    }
    QPushButton* back = makeButton(body(), QStringLiteral("cmdreturn"), QStringLiteral("RETURN TO BETS"),
                                   QStringLiteral("Clear summary screen, return to betting screen"), colours::Cyan);
    back->setFont(cellFont);
    back->setMinimumHeight(34);
    connect(back, &QPushButton::clicked, this, &FrmSummary::returnToBets);
    grid->addWidget(back, PostCount + 1, Odds);
    // Spare width goes to the names first: three shares, against one for each money column and the
    // odds. The number column has no share.
    grid->setColumnStretch(Horse, 3);
    for (int c = WinMoney; c <= Odds; ++c) grid->setColumnStretch(c, 1);
}

void FrmSummary::load()
{
    showBannerAndNotice();
    // The race whose money this is.
    guarded([this] { lbltotals_->setText(QStringLiteral("RACE %1 TOTALS").arg(race().gate().raceNumber())); });
    // Outside the guarded step, so the money is still shown when reading the race number fails and
    // has been reported.
    showMoney();
}

// Redraws the whole table, so the caller need not say which horse or pool changed.
void FrmSummary::moneyChanged()
{
    showMoney();
}

void FrmSummary::showMoney()
{
    // Horses are numbered from 1 and cells_ from 0, hence h - 1.
    for (int h = 1; h <= PostCount; ++h) {
        auto& row = cells_[static_cast<std::size_t>(h - 1)];
        const HorseRow& horse = table().horseTable(h);
        row[Number]->setText(qs(horse.saddle));
        row[Horse]->setText(qs(horse.name));
        // Only the name box takes the pool's colour, which shows at a glance the horses that share
        // a pool.
        setBackColour(row[Horse], toQColor(table().poolColours[static_cast<std::size_t>(poolValue(horse.pool))]));
        const HorseTotalsRow& t = table().horseTotals(h);
        // Win, place, show, total: the same order as the columns, because the loop below writes
        // them by offset from WinMoney.
        const double money[] = {t.win, t.place, t.show, t.total};
        for (int c = 0; c < 4; ++c)
            row[static_cast<std::size_t>(WinMoney + c)]->setText(money[c] != 0 ? session_.money(money[c]) : Blank);
        row[Odds]->setText(qs(t.odds));
    }
    // The race's totals are a row of the same table as the horses' and are read, not summed here.
    // Unlike the cells above, a zero total is shown as an amount.
    const HorseTotalsRow& all = table().horseTotals(RaceTotalRow);
    const double totals[] = {all.win, all.place, all.show, all.total};
    for (int c = 0; c < 4; ++c) totals_[static_cast<std::size_t>(c)]->setText(session_.money(totals[c]));
}

void FrmSummary::returnToBets()
{
    // No other screen has to be named: closing this one brings the screen behind it to the front.
    navigator().closeScreen(this);
}

} // namespace stridemark
