/*
 * Shows and drives the paying of a race's winners: the operator enters the three finishers and the
 * house percentage, has the payoff calculated, then pays the winning bettors one by one from the
 * list or from a scanned receipt. The same list widget holds horses during entry and bettors
 * during paying; paying_ says which, and lateRace_ is set while an earlier race of the night is on
 * the screen. Results, amounts due and payments come from race().settlement() and
 * race().receipts(), and a payment is displayed after the call that makes it has returned without
 * a FileError. load() puts the screen back to entry and, when an official result is kept, replays
 * it through the same steps the buttons use.
 */
#include "frmpaywinners.h"

#include "screens/controls.h"

#include "core/money.h"
#include "printing/reports.h"
#include "night/bettinginterests.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stridemark {

namespace {

constexpr double FinisherPointSize = 14;
// Pool mates take two or three lines of the box, broken where a line is
// full: readable, where one line at 8 points was not.
constexpr double PoolMatesPointSize = 11;

// Works on a copy of the widget's present font, so family and weight stay as they were, including
// the bold taken over from the body, and the size alone changes.
void setPointSize(QWidget* w, double size)
{
    QFont f = w->font();
    f.setPointSizeF(size);
    w->setFont(f);
}

} // namespace

// Builds the widgets once, keeps pointers to those that change later, and ends in the entry
// layout. That last call shows, hides or clears most of the widgets made here, so it has to stay
// after all of them.
FrmPayWinners::FrmPayWinners(Session& session, QWidget* parent)
    : Screen(session, QStringLiteral("frmpaywinners"), parent)
{
    setWindowTitle(QStringLiteral("Pay winners"));
    QFont base = font();
    base.setPointSize(12);
    base.setBold(true);
    body()->setFont(base);
    auto* columns = new QHBoxLayout(body());
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    auto* grid = new QGridLayout;
    left->addLayout(grid);
    // Headings start at grid column 1 because column 0 holds the finisher numbers 1 to 3. The
    // TOTAL$ label is kept in a member because it is hidden until one winner's money is shown.
    const char* headings[][2] = {{"lblhorse", "HORSE"},
                                 {"lblwin", "WIN$"},
                                 {"lblplace", "PLACE$"},
                                 {"lblshow", "SHOW$"},
                                 {"lbltotal", "TOTAL$"}};
    for (int c = 0; c < 5; ++c) {
        QLabel* l = makeLabel(body(), QString::fromLatin1(headings[c][0]), QString::fromLatin1(headings[c][1]));
        grid->addWidget(l, 0, c + 1);
        if (c == 4) lbltotal_ = l;
    }
    // The rates are paid per 1.00 staked: a winner holding $5 on the horse
    // gets five times the figure (the pools are divided without returning
    // the stakes first, so a figure can be below $1.00).
    lblperdollar_ = makeLabel(body(), QStringLiteral("lblperdollar"), QStringLiteral("per $1.00 bet"));
    lblperdollar_->setWordWrap(false);
    setForeColour(lblperdollar_, colours::White);
    grid->addWidget(lblperdollar_, 4, 2, 1, 3, Qt::AlignLeft);
    const QColor finisherColours[] = {colours::Yellow, colours::Red, colours::Cyan};
    const char* rowLabels[] = {"Label2", "Label3", "Label4"};
    const char* finisherNames[] = {"txtwinhorse", "txtplacehorse", "txtshowhorse"};
    const char* finisherTips[] = {"WINNING or first place horse", "PLACE or second place horse",
                                  "SHOW or third place horse"};
    const char* totalNames[] = {"txtwintotal", "txtplacetotal", "txtshowtotal"};
    for (int f = 0; f < 3; ++f) {
        grid->addWidget(
            makeLabel(body(), QString::fromLatin1(rowLabels[f]), QString::number(f + 1), finisherColours[f]), f + 1, 0);
        auto* box = new QPlainTextEdit(body());
        box->setObjectName(QString::fromLatin1(finisherNames[f]));
        box->setReadOnly(true);
        box->setToolTip(QString::fromLatin1(finisherTips[f]));
        box->setFixedHeight(64);
        box->setMinimumWidth(220);
        // Breaks at words where possible, and inside a word that is wider than the box, since the
        // box has a fixed height and no scroll bar to reach the rest of a long line.
        box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        finisherBoxes_[static_cast<std::size_t>(f)] = box;
        grid->addWidget(box, f + 1, 1);
        QLineEdit* total = makeBox(body(), QString::fromLatin1(totalNames[f]), QString(), true);
        rowTotals_[static_cast<std::size_t>(f)] = total;
        grid->addWidget(total, f + 1, 5);
    }
    // The order is a contract: entry i shows payoff.rates[i] for the race and pay.amounts[i] for
    // one winner. Rows are the finishers, columns 2, 3 and 4 are win, place and show. Index 3, for
    // example, sits at row 2, column 3: the place money of the second horse, which has no WIN$
    // cell.
    const struct {
        const char* name;
        const char* tooltip;
        int row, column;
    } rates[] = {
        {"txtwinwin", "Amount paid for every $1 bet on this horse to win", 1, 2},
        {"txtwinplace", "Amount paid for every $1 bet on this horse to place", 1, 3},
        {"txtwinshow", "Amount paid for every $1 bet on this horse to show", 1, 4},
        {"txtplaceplace", "Amount paid for every $1 bet on this horse to place", 2, 3},
        {"txtplaceshow", "Amount bet for every $1 bet on this horse to show", 2, 4},
        {"txtshowshow", "Amount paid for $1 bet on this horse to show", 3, 4},
    };
    for (int i = 0; i < 6; ++i) {
        QLineEdit* box =
            makeBox(body(), QString::fromLatin1(rates[i].name), QString(), true, QString::fromLatin1(rates[i].tooltip));
        box->setAlignment(Qt::AlignRight);
        rateBoxes_[static_cast<std::size_t>(i)] = box;
        grid->addWidget(box, rates[i].row, rates[i].column);
    }
    grid->setColumnStretch(1, 3);

    auto* money = new QGridLayout;
    left->addLayout(money);
    // Creates one caption and box pair and stores the box through the reference, so the member
    // pointer is filled in here. A read-only box starts empty, the editable one starts at 0.
    auto moneyRow = [&](int row, const char* label, const char* caption, QLineEdit*& box, const char* name,
                        bool readOnly, const char* tooltip) {
        money->addWidget(makeLabel(body(), QString::fromLatin1(label), QString::fromLatin1(caption), QColor(),
                                   QString::fromLatin1(tooltip)),
                         row, 0);
        box = makeBox(body(), QString::fromLatin1(name), readOnly ? QString() : QStringLiteral("0"), readOnly,
                      QString::fromLatin1(tooltip));
        money->addWidget(box, row, 1);
    };
    moneyRow(0, "lblbet", "BET", txtbet_, "txtbet", true, "Total amount bet on this race");
    moneyRow(1, "lblpaid", "PAID", txtpaid_, "txtpaid", true, "Total amount paid to winners so far");
    moneyRow(2, "Label1", "HOUSE %", txthousepct_, "txthousepct", false, "");
    moneyRow(3, "Label5", "HOUSE $", txthousetot_, "txthousetot", true, "");
    txthousepct_->setAlignment(Qt::AlignCenter);

    auto* buttons = new QGridLayout;
    left->addLayout(buttons);
    // Position matters as well as content. The first three entries become enterButtons_, which are
    // shown and hidden together, and the grid cell follows from the index: CALCULATE PAYOFF at
    // index 3 lands in row 3 / 3 = 1, column 3 % 3 = 0, the cell that CHANGE RESULT is added to
    // further down.
    const struct {
        const char* name;
        const char* caption;
        const char* tooltip;
        QColor colour;
        void (FrmPayWinners::*handler)();
    } actions[] = {
        {"cmdwinner", "ENTER WINNER", "Enter selected horse as WINNER", colours::Yellow, &FrmPayWinners::enterWinner},
        {"cmdplace", "ENTER PLACE", "Enter selected horse as second place winner", colours::Red,
         &FrmPayWinners::enterPlace},
        {"cmdshow", "ENTER SHOW", "Enter selected horse as third place winner", colours::Cyan,
         &FrmPayWinners::enterShow},
        {"cmdpayoff", "CALCULATE  PAYOFF", "Calculate WIN,PLACE, and SHOW payoff for $1 bet", colours::Magenta,
         &FrmPayWinners::calculatePayoff},
        {"cmdpay", "PAY WINNER", "Pay the winner picked in the list (asks first, with the amount)", colours::LightGreen,
         &FrmPayWinners::payWinner},
        {"cmdreturn", "MAIN MENU", "Return to main menu", colours::Green, &FrmPayWinners::returnToMenu},
    };
    int index = 0;
    for (const auto& a : actions) {
        QPushButton* b = makeButton(body(), QString::fromLatin1(a.name), QString::fromLatin1(a.caption),
                                    QString::fromLatin1(a.tooltip), a.colour);
        b->setMinimumHeight(40);
        connect(b, &QPushButton::clicked, this, a.handler);
        buttons->addWidget(b, index / 3, index % 3);
        if (index < 3) enterButtons_[static_cast<std::size_t>(index)] = b;
        ++index;
    }
    // Looked up by object name, so the names in the table above must stay the same as these two.
    // With no match the pointer would be null, and the first layout change uses both.
    cmdpayoff_ = findChild<QPushButton*>(QStringLiteral("cmdpayoff"));
    cmdpay_ = findChild<QPushButton*>(QStringLiteral("cmdpay"));
    // In CALCULATE PAYOFF's place once the result is official: they are never shown together.
    cmdchangeresult_ =
        makeButton(body(), QStringLiteral("cmdchangeresult"), QStringLiteral("CHANGE RESULT"),
                   QStringLiteral("Enter the result again: only until a winner has been paid on it"), colours::Magenta);
    cmdchangeresult_->setMinimumHeight(40);
    cmdchangeresult_->hide();
    connect(cmdchangeresult_, &QPushButton::clicked, this, &FrmPayWinners::changeResult);
    buttons->addWidget(cmdchangeresult_, 1, 0);

    auto* paying = new QGridLayout;
    left->addLayout(paying);
    lblpaywinner_ = makeLabel(body(), QStringLiteral("lblpaywinner"), QStringLiteral("PAY WINNER"));
    paying->addWidget(lblpaywinner_, 0, 0);
    txtwinnername_ = makeBox(body(), QStringLiteral("txtwinnername"), QString(), true);
    setBackColour(txtwinnername_, colours::Red);
    paying->addWidget(txtwinnername_, 0, 1);
    txttotaltotal_ = makeBox(body(), QStringLiteral("txttotaltotal"), QString(), true);
    setBackColour(txttotaltotal_, colours::Yellow);
    paying->addWidget(txttotaltotal_, 0, 2);
    lblinstructions_ = makeLabel(body(), QStringLiteral("lblinstructions"), QString(), colours::White);
    setPointSize(lblinstructions_, 10);
    left->addWidget(lblinstructions_, 1);

    // A receipt's serial, from the scanner (it types the digits and Enter)
    // or typed from the receipt: the winner it belongs to, then Enter pays.
    auto* scanRow = new QHBoxLayout;
    right->addLayout(scanRow);
    scanRow->addWidget(makeLabel(body(), QStringLiteral("lbltxtscan"), QStringLiteral("SCAN RECEIPT")));
    txtscan_ = makeBox(body(), QStringLiteral("txtscan"), QString(), false,
                       QStringLiteral("Scan a receipt's barcode (or type the 16 digits under it) and press Enter"));
    connect(txtscan_, &QLineEdit::returnPressed, this, &FrmPayWinners::scanEntered);
    // textEdited comes from the operator's or scanner's typing, not from setText. Changing the
    // digits after a receipt was looked up therefore drops that receipt, and the next Enter looks
    // up again instead of paying the earlier one. Code that fills the box itself has to reset
    // scanned_ on its own.
    connect(txtscan_, &QLineEdit::textEdited, this, [this] { scanned_.reset(); });
    scanRow->addWidget(txtscan_, 1);
    lblscan_ = makeLabel(body(), QStringLiteral("lblscan"), QString(), colours::White);
    lblscan_->setWordWrap(true);
    setPointSize(lblscan_, 11);
    right->addWidget(lblscan_);

    // Winners of earlier races still owed are paid from here too.
    cborace_ = new QComboBox(body());
    cborace_->setObjectName(QStringLiteral("cborace"));
    cborace_->setToolTip(QStringLiteral("Pick an earlier race of the night to pay its winners still owed"));
    // activated is sent for a choice made by the user, not for setCurrentIndex. The list of races
    // can therefore be refilled and repositioned in code without pickRace running and replacing
    // what is on the screen.
    connect(cborace_, &QComboBox::activated, this, &FrmPayWinners::pickRace);
    cborace_->hide(); // shown while an earlier race owes winners
    right->addWidget(cborace_);
    lbllist_ = makeLabel(body(), QStringLiteral("lbllist"), QStringLiteral("WINNERS"));
    right->addWidget(lbllist_);
    lstwinners_ = new QListWidget(body());
    lstwinners_->setObjectName(QStringLiteral("lstwinners"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(12);
    fixed.setBold(true);
    lstwinners_->setFont(fixed);
    // One line of one font each: the list measures one item, not 21, when it shows.
    lstwinners_->setUniformItemSizes(true);
    right->addWidget(lstwinners_, 1);
    // A winner picked (by mouse or arrow keys) is shown with the money at
    // once; Enter or a double-click pays, after the question.
    connect(lstwinners_, &QListWidget::currentRowChanged, this, &FrmPayWinners::previewWinner);
    // While horses are listed, Enter or a double-click does nothing: the list names bettors only
    // when paying_ is set.
    connect(lstwinners_, &QListWidget::itemActivated, this, [this] {
        if (paying_) payWinner();
    });
    // A scanner types wherever the keyboard is: digits on the list go to the scan box.
    lstwinners_->installEventFilter(this);
    showEntryLayout();
}

// Catches the first digit typed on the list, moves the keyboard to the scan box and puts the digit
// there; the rest then arrives in the box by itself. For a serial starting 4, 0, 7 the filter
// handles the 4 and the box receives 0 and 7 directly. Digits with a modifier key are left to the
// list.
bool FrmPayWinners::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstwinners_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text().size() == 1 && key->text().at(0).isDigit() && key->modifiers() == Qt::NoModifier) {
            txtscan_->setFocus();
            // Replaces whatever an earlier scan left in the box and leaves the cursor after the
            // digit, so that the following ones are appended. setText does not send textEdited,
            // hence the explicit reset below.
            txtscan_->setText(key->text());
            scanned_.reset();
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void FrmPayWinners::readyToScan()
{
    txtscan_->setFocus();
    txtscan_->selectAll();
}

void FrmPayWinners::showScan(const QString& text, bool good)
{
    lblscan_->setText(text);
    setBackColour(lblscan_, good ? colours::Green : colours::Red);
    setForeColour(lblscan_, good ? colours::Black : colours::White);
}

// Enter has two meanings here. With no receipt held it looks up the typed serial and shows the
// answer; with one held from the previous Enter it pays. Both a scanner's closing Enter and a
// typed one come through here, so a single scan shows the money and does not yet pay it.
void FrmPayWinners::scanEntered()
{
    if (scanned_) {
        payScanned();
        return;
    }
    const QString typed = txtscan_->text().trimmed();
    if (typed.isEmpty()) return;
    ScannedReceipt scan = race().receipts().scan(ss(typed));
    const bool due = scan.outcome == ScannedReceipt::Outcome::Due;
    showScan(qs(scan.text), due);
    // This race's winner is picked in the list too: the grid shows the money per pool.
    if (due && !scan.lateRace && paying_ && !lateRace_)
        for (QListWidgetItem* item : lstwinners_->findItems(qs(scan.receipt.name), Qt::MatchExactly))
            lstwinners_->setCurrentItem(item);
    // Held only when money is due, so Enter after a turned-down receipt looks it up again and
    // cannot reach the payment. The move comes last because the text and the name are read from
    // scan above.
    if (due) scanned_ = std::move(scan);
    // The next scan replaces this one.
    txtscan_->selectAll();
}

// Pays the receipt that the previous Enter looked up; scanned_ must hold one. It is copied out and
// cleared before the payment, so that whether this succeeds, is refused or fails on the file,
// another Enter starts with a new look-up and does not repeat the payment.
void FrmPayWinners::payScanned()
{
    const ScannedReceipt scan = *scanned_;
    scanned_.reset();
    WinnerPaid paid;
    try {
        paid = race().receipts().pay(scan);
    } catch (const FileError& e) {
        reportError(e); // not on disk: not shown as paid
        return;
    }
    if (!paid.payment) {
        showScan(qs(paid.refusal), false);
        return;
    }
    const QString name = qs(scan.receipt.name);
    showScan(QStringLiteral("PAID %1 %2 - race %3, receipt %4. Scan the next receipt.")
                 .arg(name, qs(formatMoney(paid.payment->amountToPay, DollarsGrouped)))
                 .arg(scan.receipt.race.number)
                 .arg(scan.receipt.number),
             true);
    race().settlement().paymentShown();
    txtscan_->clear();
    // The winners list and PAID follow: the winner is off the list, as when paid from it.
    if (!scan.lateRace && paying_ && !lateRace_) {
        // showPayment removes the list's current item, so the paid bettor has to be made current
        // first. The preview this sets off is overwritten straight away by the payment. A name
        // that is not in the list leaves list and grid alone.
        const QList<QListWidgetItem*> listed = lstwinners_->findItems(name, Qt::MatchExactly);
        if (!listed.isEmpty()) {
            lstwinners_->setCurrentItem(listed.front());
            showPayment(*paid.payment, name, race().settlement().payoff().paidTotal);
        }
    } else if (scan.lateRace) {
        listRacesOwing();
        if (lateRace_) pickRace(cborace_->currentIndex());
    }
}

// Puts the screen into entry of the result: horses in the list, enter buttons and CALCULATE PAYOFF
// visible, everything about a single winner hidden. It leaves the list's contents and the house
// percentage as they are; load() sets those afterwards.
void FrmPayWinners::showEntryLayout()
{
    lblscan_->setText(QStringLiteral("A winner's receipt: scan its barcode, or type the 16 digits under it, and press "
                                     "Enter. Enter again pays."));
    setBackColour(lblscan_, colours::Blue);
    setForeColour(lblscan_, colours::White);
    lblinstructions_->setText(QStringLiteral(
        "Enter house % - e.g. enter 10 for 10 percent\n\nClick on Winning horse and click 'ENTER "
        "WINNER'\n\nClick on Place horse and click 'ENTER PLACE'\n\nClick on Show horse and click 'ENTER "
        "SHOW'\n\nThen click 'CALCULATE PAYOFF'"));
    // From here on a change of row in the list is no longer taken as picking a bettor. load()
    // relies on this when it refills the list and when bringBackResult moves through the rows.
    paying_ = false;
    lbllist_->setText(QStringLiteral("Select a Horse"));
    for (QWidget* w :
         {static_cast<QWidget*>(cmdpay_), static_cast<QWidget*>(txttotaltotal_), static_cast<QWidget*>(txtwinnername_),
          static_cast<QWidget*>(lblpaywinner_), static_cast<QWidget*>(lbltotal_)})
        w->hide();
    for (QLineEdit* total : rowTotals_) total->hide();
    for (QPushButton* b : enterButtons_) b->show();
    cmdpayoff_->show();
    cmdchangeresult_->hide();
    // Emptied only when they hold something: clearing an empty text box still lays out its document.
    for (QPlainTextEdit* box : finisherBoxes_)
        if (!box->document()->isEmpty()) box->clear();
    for (QLineEdit* box : rateBoxes_) box->clear();
    lblperdollar_->setText(QStringLiteral("per $1.00 bet"));
}

// Opens the screen afresh on the current race. The two file reads are treated differently: if the
// night's record fails, the screen carries on without it, but if the race itself fails, the list
// is emptied and nothing further is done, so no finisher can be picked and no payoff calculated
// from it.
void FrmPayWinners::load()
{
    showBannerAndNotice();
    scanned_.reset();
    txtscan_->clear();
    // The screen as built is the entry of the result: opening it again
    // changes (and lays out again) only what differs.
    showEntryLayout();
    // Drops the finishers entered so far. The official result is asked for separately through
    // keptResult() in bringBackResult, which enters its finishers again after this.
    race().settlement().resetResults();
    lateRace_.reset();
    // The night's record read once for the races owing winners and the house percentage to offer.
    std::vector<RecordedRace> record;
    try {
        record = race().night().recordedRaces();
    } catch (const FileError&) {
        // Read again at the next opening; this race is paid as ever.
    }
    listRacesOwing(record);
    try {
        settleLostBets();
        race().openForBetting();
        showRaceNotices();
    } catch (const FileError& e) {
        // Winners are never worked out from a race that could not be read whole.
        lstwinners_->clear();
        reportError(e);
        showRaceNotices();
        return;
    }
    QStringList horses;
    for (int h = 1; h <= PostCount; ++h) {
        const HorseRow& horse = table().horseTable(h);
        // The saddle is padded to three characters and the list has a fixed-width font, so the
        // names start in one column whether the saddle is 5 or 10. This text is also what
        // enterFinisher copies into the finisher's box.
        horses.push_back(qs(padLeft(horse.saddle, 3) + " " + horse.name));
    }
    // Listed again only when the card changed; nothing stays picked.
    bool same = lstwinners_->count() == horses.size();
    // The row counts are compared first: with same already false the loop does not start, so no
    // row is asked for that the list does not have. After a spell of paying the list holds
    // bettors, and the texts differ even if the counts happen to agree.
    for (int row = 0; same && row < horses.size(); ++row) same = lstwinners_->item(row)->text() == horses[row];
    if (!same) {
        lstwinners_->clear();
        lstwinners_->addItems(horses);
    }
    lstwinners_->setCurrentRow(-1);
    lstwinners_->clearSelection();
    guarded([&] { txthousepct_->setText(qs(race().settlement().housePercentToOffer(record))); });
    // changeResult calls load() with this flag set, because bringing the kept result back would
    // calculate it again and return to the paying layout, with the enter buttons hidden.
    if (!changingResult_) bringBackResult();
}

void FrmPayWinners::bringBackResult()
{
    // An official result comes back as it was calculated, with the paid
    // winners off the list: nobody enters it twice, and nobody is paid
    // twice across screen changes and restarts.
    const std::optional<PayoffInput> kept = race().settlement().keptResult();
    if (!kept || !finishersEntered(*kept)) return;
    // Posts count from 1 and list rows from 0, so post 7 is row 6. Picking the row and calling
    // enterFinisher does what the operator's click and button would do, which needs the horses to
    // be listed already. The calculation that follows passes false, so no printed report is
    // offered on a mere reopening.
    const int posts[] = {kept->winPost, kept->placePost, kept->showPost};
    for (int place = 0; place < 3; ++place) {
        lstwinners_->setCurrentRow(posts[place] - 1);
        enterFinisher(place);
    }
    lstwinners_->clearSelection();
    txthousepct_->setText(qs(kept->housePercent));
    calculate(false);
}
// For callers without the night's record at hand: reads it first, then fills the box of races.
// load() passes the record it has already read instead.
void FrmPayWinners::listRacesOwing()
{
    std::vector<RecordedRace> record;
    try {
        record = race().night().recordedRaces();
    } catch (const FileError&) {
        // The record is read again at the next opening; this race is paid as ever.
    }
    listRacesOwing(record);
}

// Refills the box of earlier races. Entry 0 stands for the current race, so entry i belongs to
// lateRaces_[i - 1], and both are emptied together to keep that true. If the work fails,
// lateRaces_ stays empty and the box is hidden.
void FrmPayWinners::listRacesOwing(const std::vector<RecordedRace>& record)
{
    cborace_->clear();
    lateRaces_.clear();
    try {
        lateRaces_ = race().settlement().racesOwingWinners(record);
    } catch (const FileError&) {
        // The record is read again at the next opening; this race is paid as ever.
    }
    cborace_->setVisible(!lateRaces_.empty());
    if (lateRaces_.empty()) return;
    cborace_->addItem(QStringLiteral("Race %1 (this race)").arg(race().gate().raceNumber()));
    for (const LateRace& r : lateRaces_)
        cborace_->addItem(QStringLiteral("Race %1 - %2 owed")
                              .arg(r.record.race.number)
                              .arg(counted(static_cast<long long>(r.book.owedWinners.size()), QStringLiteral("winner"),
                                           QStringLiteral("winners"))));
    cborace_->setCurrentIndex(0);
}

// Puts an earlier race on the screen for paying, or goes back to the current one for index 0. An
// index of -1, which an emptied box reports, and one past the end count as going back too.
void FrmPayWinners::pickRace(int index)
{
    if (index <= 0 || index > static_cast<int>(lateRaces_.size())) {
        // Clears the earlier race's percentage first: load() can return before it sets one of its
        // own, and the old figure must not stay in the box for this race.
        txthousepct_->setText(QStringLiteral("0"));
        load();
        return;
    }
    // Kept as a copy, so it stays valid when listRacesOwing empties lateRaces_ after a payment. It
    // has to be set before showPayingLayout, which hides CHANGE RESULT by it.
    lateRace_ = lateRaces_[static_cast<std::size_t>(index - 1)];
    const LateRace& late = *lateRace_;
    race().settlement().resetResults();
    showPayingLayout();
    lbllist_->setText(QStringLiteral("WINNERS OWED - RACE %1").arg(late.record.race.number));
    for (QPlainTextEdit* box : finisherBoxes_) box->clear();
    for (QLineEdit* total : rowTotals_) total->hide();
    txttotaltotal_->hide();
    txtwinnername_->hide();
    lstwinners_->clear();
    // The list has been emptied by now, so a race that cannot be paid from its record offers
    // nobody to pick.
    if (!late.book.problem.empty()) {
        tell(QStringLiteral("Race %1 cannot be paid from its record: ").arg(late.record.race.number) +
                 qs(late.book.problem),
             QStringLiteral("Pay winners"));
        return;
    }
    for (std::size_t f = 0; f < finisherBoxes_.size(); ++f) {
        setPointSize(finisherBoxes_[f], FinisherPointSize);
        finisherBoxes_[f]->setPlainText(qs(late.book.finishers[f]));
    }
    txthousepct_->setText(qs(late.book.result.housePercent.empty() ? "0" : late.book.result.housePercent));
    for (std::size_t i = 0; i < rateBoxes_.size(); ++i)
        rateBoxes_[i]->setText(session_.money(late.book.payoff.rates[i]));
    lblperdollar_->setText(QStringLiteral("per $1.00 bet"));
    // The recorded book counts in whole cents. BET leaves out refunded money: 50,000 cents bet
    // with 2,000 refunded is shown as 480.00.
    txtbet_->setText(session_.money(fromCents(late.book.bet - late.book.refunded)));
    txtpaid_->setText(session_.money(fromCents(late.book.paid)));
    txthousetot_->setText(session_.money(fromCents(late.book.raised)));
    for (const OwedWinner& w : late.book.owedWinners) lstwinners_->addItem(qs(w.name));
}

// Pays a winner of the race in lateRace_, which must be set. The money is shown before the races
// are listed again, and three outcomes end early with the list untouched: a file error, a refusal,
// and no payment found for the name.
void FrmPayWinners::payLateWinner(const QString& name)
{
    WinnerPaid paid;
    try {
        paid = race().settlement().payLateWinner(lateRace_->record.race, ss(name));
    } catch (const FileError& e) {
        reportError(e); // not on disk: not shown as paid
        return;
    }
    if (!paid.refusal.empty()) {
        tell(qs(paid.refusal), QStringLiteral("Pay winners"));
        return;
    }
    if (!paid.payment) {
        tell(QStringLiteral("Bettor name not found"), QStringLiteral("Pay winners"));
        return;
    }
    const RaceBook book = lateRace_->record.book();
    showPayment(*paid.payment, name, fromCents(book.paid));
    race().settlement().paymentShown();
    listRacesOwing();
    // Listing the races again puts the box on the current race. If the race just paid still owes
    // winners, it is found again and selected, without running pickRace, so the payment stays in
    // view.
    for (int i = 1; i < cborace_->count(); ++i)
        if (lateRaces_[static_cast<std::size_t>(i - 1)].record.race == lateRace_->record.race)
            cborace_->setCurrentIndex(i);
}

// Records the picked horse as finisher 0, 1 or 2 and names it in that row's box. Entering a place
// again overwrites the box, so a wrong pick is put right by picking another horse and pressing the
// same button.
void FrmPayWinners::enterFinisher(int place)
{
    QListWidgetItem* item = lstwinners_->currentItem();
    // The list can have a current row that is not highlighted, for instance after clearSelection,
    // so both are checked: the operator must see which horse is being entered.
    if (!item || !item->isSelected()) {
        tell(QStringLiteral("Select a horse in the list first"), QStringLiteral("Pay winners"));
        return;
    }
    QPlainTextEdit* box = finisherBoxes_[static_cast<std::size_t>(place)];
    // Back to the large size every time, as an earlier entry with pool mates may have left this
    // box at the smaller one.
    setPointSize(box, FinisherPointSize);
    box->clear();
    const int post = lstwinners_->row(item) + 1;
    race().settlement().enterFinisher(place, post);
    // A finisher that runs in a pool wins with its pool mates: all are named.
    const std::string mates = poolMatesText(table(), post);
    if (mates.empty()) {
        box->setPlainText(item->text());
        return;
    }
    setPointSize(box, PoolMatesPointSize);
    box->setPlainText(qs(mates));
}

// Turns the screen over to paying, for the current race and for an earlier one. It sets the
// heading to the general wording, so pickRace writes its own heading after this call. Refilling
// the list is left to the caller.
void FrmPayWinners::showPayingLayout()
{
    paying_ = true;
    cmdpay_->show();
    cmdpayoff_->hide();
    cmdchangeresult_->setVisible(!lateRace_);
    for (QPushButton* b : enterButtons_) b->hide();
    lbllist_->setText(QStringLiteral("WINNING BETTORS"));
    lblinstructions_->setText(QStringLiteral(
        "Pick a WINNING BETTOR in the list (click, or the arrow keys): the name and the money show under the "
        "buttons\n\nPAY WINNER (or Enter) asks once more with the amount: OK pays, Cancel does not. Or scan the "
        "winner's receipt (SCAN RECEIPT): Enter shows the money, Enter again pays\n\nContinue "
        "until all winning bettors are paid\n\nPAID is the money paid to winners: when all are paid, BET = PAID + "
        "HOUSE $, give or take a few cents, as each payment is rounded to the cent"));
}

void FrmPayWinners::changeResult()
{
    if (lateRace_) return;
    if (race().settlement().winnersPaid()) {
        tell(QStringLiteral("The result of race %1 stands: winners have been paid on it, so it can no longer be "
                            "changed.")
                 .arg(race().gate().raceNumber()),
             QStringLiteral("Pay winners"));
        return;
    }
    // Both are copied out now because load() resets the finishers and offers its own percentage.
    // With post 4 entered as winner, row 3 is picked again afterwards and goes through
    // enterFinisher; a post below 1 was never entered and is skipped.
    const std::array<int, 3> posts = race().settlement().finishers();
    const QString housePercent = txthousepct_->text();
    changingResult_ = true;
    load();
    changingResult_ = false;
    // The finishers as they stand: only what was wrong is entered again.
    for (int place = 0; place < 3; ++place) {
        if (posts[static_cast<std::size_t>(place)] < 1) continue;
        lstwinners_->setCurrentRow(posts[static_cast<std::size_t>(place)] - 1);
        enterFinisher(place);
    }
    lstwinners_->clearSelection();
    txthousepct_->setText(housePercent);
}

void FrmPayWinners::calculatePayoff()
{
    calculate(true);
}

// Checks the finishers, then the percentage, then asks the settlement whether it refuses the
// input, and only then leaves the entry layout. Each early return therefore keeps the enter
// buttons in place. offerReport is true from the button and false when a kept result is brought
// back.
void FrmPayWinners::calculate(bool offerReport)
{
    const auto& [win, second, third] = race().settlement().finishers();
    if (!finishersEntered({win, second, third, {}})) return;
    // Checked before the screen changes, so the operator can correct it and
    // calculate again.
    if (txthousepct_->text().trimmed().isEmpty()) {
        // Never taken as 0 by default: a race that raises nothing is a choice.
        const std::optional<QString> typed = dialogs().input(
            QStringLiteral("Enter the house percentage for race %1: the share of the pools the house keeps, "
                           "e.g. 10 for 10 percent (0 if it keeps nothing).")
                .arg(race().gate().raceNumber()),
            QStringLiteral("House percentage"), QString());
        // Cancelling the question and leaving it blank both stop the calculation. A typed 0 goes
        // on, as the operator's own choice.
        if (!typed || typed->trimmed().isEmpty()) return;
        txthousepct_->setText(typed->trimmed());
    }
    const std::optional<std::string> house = typedHousePercent(ss(txthousepct_->text()));
    if (!house) {
        tell(QStringLiteral("The house percentage must be a number from 0 to 100, for example 10 or 10%."),
             QStringLiteral("Payoff"));
        return;
    }
    const PayoffInput input{win, second, third, *house};
    if (const std::string refusal = race().settlement().settleRefusal(input); !refusal.empty()) {
        tell(refusal, QStringLiteral("Payoff"));
        return;
    }
    showPayingLayout();
    guarded([&] {
        const PayoffResult& payoff = race().settlement().settle(input, race().shownRace());
        txthousetot_->setText(qs(formatMoney(payoff.houseAmount, DollarsGrouped)));
        if (payoff.noWinners) {
            tell(QStringLiteral("No winners - Do 'CLEAR BETS' from main menu to calculate refunds"),
                 QStringLiteral("Payoff"));
            return;
        }
        for (std::size_t i = 0; i < rateBoxes_.size(); ++i) rateBoxes_[i]->setText(session_.money(payoff.rates[i]));
        lblperdollar_->setText(QStringLiteral("per $1.00 bet"));
        for (QLineEdit* total : rowTotals_) total->hide();
        txttotaltotal_->hide();
        txtwinnername_->hide();
        cmdpay_->show();
        txtbet_->setText(session_.money(table().horseTotals(RaceTotalRow).total));
        txtpaid_->setText(session_.money(payoff.paidTotal));
        listAndPrintWinners(offerReport);
    });
}

// Fills the list and, if asked, prints the report. The two come from different sets: the report
// names all winners, the list those not yet paid, so after a restart the list can be shorter than
// a report printed again.
void FrmPayWinners::listAndPrintWinners(bool offerReport)
{
    lstwinners_->clear();
    WinnersReport report;
    report.banner = table().bannerText;
    report.when = race().now();
    report.race = race().gate().raceNumber();
    report.winners = race().settlement().winners();
    // A winner paid already is off the list: PAY WINNER cannot reach them.
    for (const WinnerLine& w : race().settlement().unpaidWinners()) lstwinners_->addItem(qs(w.name));
    // Each winner's money to the cent, as it is counted out.
    std::int64_t paidCents = 0;
    // Rounding comes before adding, since cash is handed over in whole cents. Three winners at
    // 10.004 each are paid 10.00, together 30.00, while rounding the sum of 30.012 would print
    // 30.01.
    for (const WinnerLine& w : report.winners) paidCents += roundToCents(w.payoff);
    const double paid = static_cast<double>(paidCents) / 100.0;
    if (!offerReport) return;
    if (!ask(QStringLiteral("Print Winners?"), QStringLiteral("Payoff"))) return;
    for (std::size_t f = 0; f < report.finishers.size(); ++f)
        report.finishers[f] = ss(finisherBoxes_[f]->toPlainText());
    report.rates = race().settlement().payoff().rates;
    report.totalBet = ss(txtbet_->text());
    report.totalPaid = session_.currency.formatStd(paid);
    printDocument(winnersReportLines(report), FileOp::BetsOpen);
}

// Looks in the earlier race's book when one is on the screen and in the current settlement
// otherwise. The same name can win in both races, so the preview and the question before paying
// both ask through here.
std::optional<WinnerPayment> FrmPayWinners::paymentDueTo(const QString& name)
{
    return lateRace_ ? lateRace_->book.paymentDueTo(ss(name)) : race().settlement().paymentDueTo(ss(name));
}

// Shows what the picked bettor is due without paying anything. It runs on each change of the
// current row, including changes made in code, so it has to cope with no current item and with a
// list that holds horses.
void FrmPayWinners::previewWinner()
{
    QListWidgetItem* item = paying_ ? lstwinners_->currentItem() : nullptr;
    if (!item) return;
    if (const std::optional<WinnerPayment> due = paymentDueTo(item->text())) showWinnerMoney(*due, item->text(), false);
}

// Behind PAY WINNER, Enter and a double-click on the list. It shows the money, asks, and then pays
// through the earlier race or the current settlement. When nothing is due under the picked name
// there is no amount to ask about, and the outcome of the pay call decides which message appears.
void FrmPayWinners::payWinner()
{
    QListWidgetItem* item = lstwinners_->currentItem();
    const QString name = item && item->isSelected() ? item->text() : QString();
    // Nothing is paid on one click: the operator reads the name and the
    // amount and says so (Enter pays, Escape does not).
    if (const std::optional<WinnerPayment> due = name.isEmpty() ? std::nullopt : paymentDueTo(name)) {
        showWinnerMoney(*due, name, false);
        if (!ask(QStringLiteral("Pay %1 %2?").arg(name, qs(formatMoney(due->amountToPay, DollarsGrouped))),
                 QStringLiteral("Pay winners")))
            return;
    }
    if (lateRace_) {
        payLateWinner(name);
        return;
    }
    WinnerPaid paid;
    try {
        paid = race().settlement().payWinner(ss(name));
    } catch (const FileError& e) {
        reportError(e); // not on disk: not shown as paid
        return;
    }
    // The refusal is looked at before the payment because it carries its own message. The
    // not-found text is for a result with neither.
    if (!paid.refusal.empty()) {
        tell(paid.refusal, QStringLiteral("Pay winners"));
        if (paid.resultChanged) load(); // another desk changed the official result: the screen shows it
        return;
    }
    const std::optional<WinnerPayment>& pay = paid.payment;
    if (!pay) {
        tell(QStringLiteral("Bettor name not found"), QStringLiteral("Pay winners"));
        return;
    }
    showPayment(*pay, name, race().settlement().payoff().paidTotal);
    race().settlement().paymentShown();
}

// Shared by the preview and the finished payment: the figures are filled in the same way, and paid
// merely switches the caption. The six rate boxes are reused, so the per-dollar label is changed
// to the winner's name along with them.
void FrmPayWinners::showWinnerMoney(const WinnerPayment& pay, const QString& name, bool paid)
{
    for (std::size_t i = 0; i < rateBoxes_.size(); ++i) rateBoxes_[i]->setText(session_.money(pay.amounts[i]));
    rowTotals_[0]->setText(session_.money(pay.firstTotal));
    rowTotals_[1]->setText(session_.money(pay.secondTotal));
    rowTotals_[2]->setText(session_.money(pay.thirdTotal));
    txttotaltotal_->setText(qs(formatMoney(pay.amountToPay, DollarsGrouped)));
    txtwinnername_->setText(name);
    lblpaywinner_->setText(paid ? QStringLiteral("PAID") : QStringLiteral("PAY WINNER"));
    // The grid now holds this winner's money, not the rates.
    lblperdollar_->setText(name + QStringLiteral("'s money"));
    for (QWidget* w : {static_cast<QWidget*>(lblpaywinner_), static_cast<QWidget*>(lbltotal_),
                       static_cast<QWidget*>(txttotaltotal_), static_cast<QWidget*>(txtwinnername_)})
        w->show();
    for (QLineEdit* total : rowTotals_) total->show();
}

// Takes the paid bettor off the list and leaves the amounts on the screen as PAID. The bettor must
// be the list's current item when this is called, because that item is the one removed.
void FrmPayWinners::showPayment(const WinnerPayment& pay, const QString& name, double paidTotal)
{
    QListWidgetItem* item = lstwinners_->currentItem();
    txtpaid_->setText(session_.money(paidTotal));
    // Off the list first: the list's next pick must not show over the payment.
    const bool wasPaying = paying_;
    // Removing the current row makes a neighbour current, which would run previewWinner and fill
    // the grid with the next bettor's money. With paying_ off for the moment that preview does
    // nothing. takeItem hands the item over to the caller, hence the delete.
    paying_ = false;
    delete lstwinners_->takeItem(lstwinners_->row(item));
    lstwinners_->setCurrentRow(-1);
    lstwinners_->clearSelection();
    paying_ = wasPaying;
    showWinnerMoney(pay, name, true);
}

void FrmPayWinners::returnToMenu()
{
    // The result stays on the room's board until the operator leaves it here.
    race().settlement().resetResults();
    backToMenu();
}

} // namespace stridemark
