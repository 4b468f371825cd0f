/*
 * Takes bets at a desk: a bet is composed from bettor, horse, position and amount, handed to
 * race().desk(), and its money collected when the bettor's turn ends. For horse, position, placing
 * and paying, the key handlers click the same buttons a mouse would, so both ways share one path.
 * The bet being built lives in the text boxes, with selectedPost_ and selectedPosition_ beside
 * them; placed bets live in the desk's turn, which the list mirrors row by row. load() readies the
 * screen and the race, pickBettor starts a turn, placeComposedBet adds to it and payForNewBets
 * ends it.
 */
#include "frmaltbet.h"

#include "screens/controls.h"

#include "core/money.h"
#include "core/recordform.h"
#include "printing/reports.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace stridemark {

namespace {

// Marks a horse or position box with nothing chosen. It is one space, not an empty string, so
// those boxes are tested against Blank and not with isEmpty().
const QString Blank = QStringLiteral(" ");
const QString Separator = QStringLiteral("----------NEW BETS--------------");

// One key of the amount keypad. The caption is both what the operator reads and what addToAmount
// parses, so changing the wording changes the sum added.
struct AmountKey {
    const char* name;
    const char* caption;
};
// The keypad: the value added is the caption read as a number.
constexpr AmountKey AmountKeys[] = {
    {"cmd000", "0.00"},    {"cmd025", "+.25"},    {"cmd050", "+.50"},    {"cmd075", "+.75"},    {"cmd100", "+1.00"},
    {"cmd200", "+2.00"},   {"cmd300", "+3.00"},   {"cmd400", "+4.00"},   {"cmd500", "+5.00"},   {"cmd1000", "+10.00"},
    {"cmd2000", "+20.00"}, {"cmd3000", "+30.00"}, {"cmd4000", "+40.00"}, {"cmd5000", "+50.00"},
};

// One of the four position buttons. The place in the array matters more than the fields: index
// plus one is the position number the bet is placed with.
struct PositionKey {
    const char* name;
    const char* caption;
    QColor colour;
    const char* tooltip;
};

QString moneyText(double amount, const MoneyPattern& pattern)
{
    return qs(formatMoney(amount, pattern));
}

// The blink of the next step: slower at first, then twice a second.
constexpr int FirstBlinkMs = 900;
// blinkNextStep sets this interval on each tick, so the longer first wait applies once after each
// load().
constexpr int BlinkMs = 500;

// Makes the caption box of a step. It starts white because blinkNextStep keeps no state of its
// own: it reads the box's background back and flips it between white and red.
QLineEdit* stepBox(QWidget* parent, const char* name, const char* text, const char* tooltip)
{
    QLineEdit* box =
        makeBox(parent, QString::fromLatin1(name), QString::fromLatin1(text), true, QString::fromLatin1(tooltip));
    setBackColour(box, colours::White);
    return box;
}

} // namespace

// Builds the widgets in the order of the steps, then hooks the keyboard to them. Nothing about the
// race is read here; that waits for load(), which also starts the timer.
FrmAltBet::FrmAltBet(Session& session, QWidget* parent) : Screen(session, QStringLiteral("frmaltbet"), parent)
{
    setWindowTitle(QStringLiteral("Bet"));
    QFont base = font();
    base.setPointSize(12);
    base.setBold(true);
    body()->setFont(base);
    banner()->setToolTip(QString());
    connect(banner(), &BannerBox::doubleClicked, this, &FrmAltBet::returnToMenu);

    auto* columns = new QHBoxLayout(body());
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 5);
    columns->addLayout(right, 2);

    // Step 1 and the composed bet.
    auto* top = new QGridLayout;
    left->addLayout(top);
    lblone_ = makeLabel(body(), QStringLiteral("lblone"), QStringLiteral("1.START HERE"), colours::White,
                        QStringLiteral("Not much will happen here without first selecting a bettor below"));
    top->addWidget(lblone_, 0, 0);
    // What the keys have typed so far (a bettor's name or number, a saddle
    // number, an amount), so that a half-typed search is never invisible.
    lbltyped_ = makeLabel(body(), QStringLiteral("lbltyped"), QString(), colours::LightYellow,
                          QStringLiteral("What the keyboard has typed so far"));
    top->addWidget(lbltyped_, 0, 1);
    lblrace_ = makeLabel(body(), QStringLiteral("lblrace"), QString(), colours::Yellow,
                         QStringLiteral("The race these bets are on"));
    lblrace_->setAlignment(Qt::AlignCenter);
    top->addWidget(lblrace_, 0, 2, 1, 2);
    top->addWidget(makeLabel(body(), QStringLiteral("Label4"), QStringLiteral("SELECT BETTOR NAME"), colours::Green), 1,
                   0);
    cbobettor_ = new QComboBox(body());
    cbobettor_->setObjectName(QStringLiteral("cbobettor"));
    cbobettor_->setToolTip(QStringLiteral("Click the down arrow to select a bettor name  to place a bet"));
    cbobettor_->setMaxVisibleItems(25);
    showBettorNumbers(cbobettor_);
    // A long name (OCONNOR-KATHLEEN) fits whole, down to 1024x768.
    cbobettor_->setMinimumContentsLength(16);
    // The width follows the sixteen characters set above and not the longest name in the list, so
    // one very long name cannot push the other columns aside.
    cbobettor_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbobettor_->installEventFilter(this);
    // The signal is activated and not currentIndexChanged, because the keyboard search moves the
    // current index with each key. Only a real pick, or the Enter key which emits this signal
    // itself, may start a turn.
    connect(cbobettor_, &QComboBox::activated, this, [this](int) { pickBettor(); });
    top->addWidget(cbobettor_, 2, 0);
    const struct {
        const char* label;
        const char* caption;
        const char* box;
        const char* tooltip;
    } composed[] = {
        {"Label1", "HORSE", "txthorse", "Current horse selected - click any horse button to change"},
        {"Label2", "POSITION", "txtwps", "Current finish position selected - click any position button to change"},
        {"Label3", "AMOUNT", "txtamount",
         "Current bet amount - click any amount button to change - click 0.00 to reset to 0"},
    };
    // Must stay in the order of composed above, since one index picks both the captions and the
    // member that receives the box.
    QLineEdit** boxes[] = {&txthorse_, &txtwps_, &txtamount_};
    for (int i = 0; i < 3; ++i) {
        top->addWidget(makeLabel(body(), QString::fromLatin1(composed[i].label),
                                 QString::fromLatin1(composed[i].caption), colours::Green),
                       1, i + 1);
        *boxes[i] = makeBox(body(), QString::fromLatin1(composed[i].box), Blank, true,
                            QString::fromLatin1(composed[i].tooltip));
        top->addWidget(*boxes[i], 2, i + 1);
    }
    top->setColumnStretch(0, 2);
    top->setColumnStretch(1, 3);
    top->setColumnStretch(2, 1);
    top->setColumnStretch(3, 1);

    // Step 2: the horses.
    lbltwo_ = stepBox(body(), "lbltwo", "2. Click on a new horse from the list below",
                      "Click on the desired horse  from any of the 21 horse buttons - you can change your "
                      "selection at anytime by clicking a different horse");
    left->addWidget(lbltwo_);
    auto* horses = new QGridLayout;
    horses->setSpacing(4);
    left->addLayout(horses, 1);
    QFont horseFont = base;
    horseFont.setPointSizeF(9); // 12 pixels at 768 high, 16 and more from 1080
    // Posts count from 1 while the grid and horseButtons_ count from 0. Seven buttons go on a row:
    // post 10 gives 9 / 7 = 1 and 9 % 7 = 2, so second row, third column, and horseButtons_[9].
    for (int post = 1; post <= PostCount; ++post) {
        auto* b = new FitTextButton(body());
        b->setObjectName(QStringLiteral("cmdhorse%1").arg(post));
        b->setAutoDefault(false);
        setForeColour(b, colours::Black);
        setBackColour(b, colours::Cyan);
        b->setFont(horseFont);
        b->setMinimumHeight(58);
        // The post is captured by value, as the loop variable is gone by the time the button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, post] { chooseHorse(post); });
        horses->addWidget(b, (post - 1) / 7, (post - 1) % 7);
        horseButtons_[static_cast<std::size_t>(post - 1)] = b;
    }
    horseButtons_[0]->setToolTip(
        QStringLiteral("Displays horse number(on saddle), horse name, and odds - horses in the same pool are the same "
                       "color - non poolhorses are light blue"));

    // Step 3: the position.
    lblthree_ = stepBox(body(), "lblthree", "3.Click Win,Place,Show,or Board",
                        "Click on win, place, show, or board  below - you may change your selection by "
                        "clicking a different position at any time");
    left->addWidget(lblthree_);
    // The order is fixed by two users: choosePosition gets index + 1 (win 1, place 2, show 3,
    // board 4), and composeByKeys finds the same buttons by these object names for the letters W,
    // P, S and B.
    const PositionKey positions[] = {
        {"cmdwin", "WIN", colours::Green, "Bet that this horse will finish first - "},
        {"cmdplace", "PLACE", colours::Red, "Bet that this horse will finish second"},
        {"cmdshow", "SHOW", colours::Yellow, "Bet that this horse will finish third"},
        {"cmdboard", "BOARD", colours::Cyan,
         "Place this bet to win,place,and show  - e.g a $5.00 board bet puts $5 each to win, place, and "
         "show - total bet of $15"},
    };
    auto* positionRow = new QHBoxLayout;
    left->addLayout(positionRow);
    for (int i = 0; i < 4; ++i) {
        QPushButton* b =
            makeButton(body(), QString::fromLatin1(positions[i].name), QString::fromLatin1(positions[i].caption),
                       QString::fromLatin1(positions[i].tooltip), positions[i].colour);
        b->setMinimumHeight(36);
        connect(b, &QPushButton::clicked, this, [this, i] { choosePosition(i + 1); });
        positionRow->addWidget(b);
    }

    // Step 4: the amount keypad, three rows of five with "Clear " last.
    lblfour_ = stepBox(body(), "lblfour", "4. Click an amount below to add to this bet ",
                       "Click on the desired bet amount from the buttons below - each click adds that "
                       "amount to the current bet - 0.00 sets the current amount to zero");
    lblfour_->setAlignment(Qt::AlignCenter);
    left->addWidget(lblfour_);
    auto* keypad = new QGridLayout;
    left->addLayout(keypad);
    // Counts the keys to place them five to a row. The fourteenth key has key = 13, so row 2,
    // column 3, which leaves row 2, column 4 for the Clear button added after the loop.
    int key = 0;
    for (const AmountKey& k : AmountKeys) {
        const QString caption = QString::fromLatin1(k.caption);
        QPushButton* b =
            makeButton(body(), QString::fromLatin1(k.name), caption,
                       key == 0 ? QStringLiteral("Reset bet amount to 0.00") : QString(), colours::LightYellow);
        b->setMinimumHeight(34);
        // The lambda keeps its own copy of the caption, which addToAmount reads both for the
        // leading plus and for the value.
        connect(b, &QPushButton::clicked, this, [this, caption] { addToAmount(caption); });
        keypad->addWidget(b, key / 5, key % 5);
        ++key;
    }
    QPushButton* clrpos =
        makeButton(body(), QStringLiteral("cmdclrpos"), QStringLiteral("Clear "),
                   QStringLiteral("Clear horse, position selection, and bet amount"), colours::Magenta);
    clrpos->setMinimumHeight(34);
    connect(clrpos, &QPushButton::clicked, this, &FrmAltBet::clearComposedBet);
    keypad->addWidget(clrpos, 2, 4);

    // The bettor's bets, totals and the turn's buttons.
    txtbettor_ = makeBox(body(), QStringLiteral("txtbettor"), Blank, true,
                         QStringLiteral("Current bettor name for this round of betting"));
    txtbettor_->setAlignment(Qt::AlignCenter);
    right->addWidget(txtbettor_);
    right->addWidget(makeLabel(body(), QStringLiteral("Label10"), QStringLiteral("BET LIST"), colours::Green));
    // Row n of this list is line n of the desk's turn, the line between prior and new bets
    // included. Adding, sorting or hiding rows here would make clearPriorBet act on another bet
    // than the one shown.
    lstbetsprior_ = new QListWidget(body());
    lstbetsprior_->setObjectName(QStringLiteral("lstbetsprior"));
    lstbetsprior_->setToolTip(QStringLiteral(
        "List of all prior bets for the selected bettor - a 'minus bet' is recorded whenever a prior bet is "
        "cleared - prior bets are always saved to disk"));
    QFont listFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    listFont.setFamilies({QStringLiteral("Courier New"), listFont.family()});
    listFont.setPointSizeF(9);
    listFont.setBold(true);
    lstbetsprior_->setFont(listFont);
    lstbetsprior_->setUniformItemSizes(true); // one line of one font each
    right->addWidget(lstbetsprior_, 1);
    auto* totals = new QGridLayout;
    right->addLayout(totals);
    totals->addWidget(makeLabel(body(), QStringLiteral("Label9"), QStringLiteral("TOTAL BETS"), colours::Green), 0, 0);
    txttotalprior_ = makeBox(body(), QStringLiteral("txttotalprior"), Blank, true,
                             QStringLiteral("Total of all prior and new bets"));
    totals->addWidget(txttotalprior_, 0, 1);
    QLabel* hint = makeLabel(body(), QStringLiteral("Label7"),
                             QStringLiteral("To clear a bet, click on a  bet in the BET LIST and click   CLEAR BET"),
                             colours::Yellow);
    QFont hintFont = base;
    hintFont.setPointSize(9);
    hint->setFont(hintFont);
    right->addWidget(hint);
    QPushButton* clear = makeButton(body(), QStringLiteral("cmdclear"), QStringLiteral("CLEAR BET"),
                                    QStringLiteral("Select a bettor first then click CLEAR BET to delete the "
                                                   "selected bet from  BETS - a 'minus bet' entry is created "
                                                   "when a prior bet is cleared"),
                                    colours::Red);
    connect(clear, &QPushButton::clicked, this, &FrmAltBet::clearPriorBet);
    right->addWidget(clear);
    cmddone_ = makeButton(body(), QStringLiteral("cmddone"), QStringLiteral("5. or click here to PLACE THIS BET"),
                          QStringLiteral("Enter all new bets -Pay cashier and print receipt for these bets - "
                                         "bets are saved on disk "),
                          colours::Red);
    cmddone_->setMinimumHeight(40);
    connect(cmddone_, &QPushButton::clicked, this, &FrmAltBet::placeComposedBet);
    right->addWidget(cmddone_);
    auto* newBets = new QGridLayout;
    right->addLayout(newBets);
    newBets->addWidget(makeLabel(body(), QStringLiteral("Label5"), QStringLiteral("NEW BETS"), colours::Green), 0, 0);
    txttotal_ = makeBox(body(), QStringLiteral("txttotal"), Blank, true,
                        QStringLiteral("Total of all bets made in this betting turn"));
    newBets->addWidget(txttotal_, 0, 1);
    cmdpay_ = makeButton(body(), QStringLiteral("cmdpay"), QStringLiteral("6. or click here to PAY FOR NEW BETS"),
                         QStringLiteral("Pay the cashier the total of all new bets and allow a new bettor to bet."),
                         colours::Yellow);
    cmdpay_->setMinimumHeight(40);
    // Whether this button is visible is also state: composeByKeys lets F9 pay only while it is
    // shown. It appears once the turn has new money and goes when the turn is paid or its last new
    // bet is taken back.
    cmdpay_->hide();
    connect(cmdpay_, &QPushButton::clicked, this, &FrmAltBet::payForNewBets);
    right->addWidget(cmdpay_);
    QPushButton* summary = makeButton(body(), QStringLiteral("cmdsummary"), QStringLiteral("RACE SUMMARY"),
                                      QStringLiteral("Display a summary of all bets on all horses"), colours::Cyan);
    connect(summary, &QPushButton::clicked, this, &FrmAltBet::showSummary);
    right->addWidget(summary);
    QPushButton* reprint = makeButton(
        body(), QStringLiteral("cmdreprint"), QStringLiteral("REPRINT RECEIPT"),
        QStringLiteral("Print again the receipts of the bettor shown for this race, or with nobody shown the last "
                       "receipt: the same numbers and barcodes"),
        colours::Cyan);
    connect(reprint, &QPushButton::clicked, this, &FrmAltBet::reprintReceipts);
    right->addWidget(reprint);
    // Kept in a member as well, because phaseChanged rewrites its caption with the race number and
    // the state of the betting.
    QPushButton* off = cmdclosebetting_ =
        makeButton(body(), QStringLiteral("cmdclosebetting"), QStringLiteral("CLOSE BETTING (F10)"),
                   QStringLiteral("The off: no more bets on this race (reopened from the main menu "
                                  "if it was a mistake)"),
                   colours::Magenta);
    connect(off, &QPushButton::clicked, this, &FrmAltBet::closeBetting);
    right->addWidget(off);
    QPushButton* menu = makeButton(body(), QStringLiteral("Command1"), QStringLiteral("Main Menu"),
                                   QStringLiteral("Return to main menu"), colours::Yellow);
    connect(menu, &QPushButton::clicked, this, &FrmAltBet::returnToMenu);
    right->addWidget(menu);
    // The keyboard path, shown where the operator looks, in the steps' style.
    QLabel* keys =
        makeLabel(body(), QStringLiteral("lblkeys"),
                  QStringLiteral("KEYS: bettor name or number, Enter - horse number - W P S B - "
                                 "amount - Enter places - F9 pays (Enter prints the receipt) - "
                                 "Up/Down picks a bet, Delete (or -) takes it back - F10 closes the betting"),
                  colours::White);
    QFont keysFont = keys->font();
    keysFont.setPointSize(9);
    keys->setFont(keysFont);
    keys->setWordWrap(true);
    right->addWidget(keys);

    // Every key typed anywhere on the screen reaches the keyboard path.
    body()->setFocusPolicy(Qt::StrongFocus);
    body()->installEventFilter(this);
    // Has to come after the widgets are made: findChildren sees those that exist now, and a button
    // added further down would keep its keys to itself. The bettor box was given the filter when
    // it was made.
    for (QWidget* w : body()->findChildren<QWidget*>())
        if (w != cbobettor_) w->installEventFilter(this);

    // Only made and connected here; load() starts it and returnToMenu stops it.
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    connect(timer_, &QTimer::timeout, this, &FrmAltBet::blinkNextStep);
}

// Puts the screen at the start of a turn with nobody picked. It runs on showing the screen and
// again from catchUpWithOtherDesks, so it must clear whatever an earlier turn left in the boxes it
// resets.
void FrmAltBet::load()
{
    showBannerAndNotice();
    selectedPost_ = 0;
    selectedPosition_ = 0;
    // The place button stays hidden until an amount is entered. Its visibility is tested by F9 and
    // Enter in composeByKeys, so a button left over from before would let those keys place a bet.
    cmddone_->hide();
    timer_->setInterval(FirstBlinkMs);
    // The interval is set even when timers are switched off for the session; then the step
    // captions simply stay white.
    if (session_.timersRun) timer_->start();
    whitenStepLabels(true);
    lstbetsprior_->clear();
    race().desk().resetTurn();
    // Reads the phase of the race into open_ before any key can arrive, since eventFilter refuses
    // bets by that flag.
    phaseChanged();
    // The order counts: lost bets and an unpaid turn are settled before the race is opened for
    // betting. An exception in one step skips those after it.
    guarded([this] {
        settleLostBets();
        settleUnpaidTurn();
        race().openForBetting();
    });
    // The number beside each name is the one the keyboard takes for it.
    fillBettorList(cbobettor_, table());
    // A half-typed search from before would otherwise be joined to the first key of the new one.
    typed_.clear();
    showTyped();
    cbobettor_->setFocus(); // the keyboard path starts with the bettor's name
}

void FrmAltBet::catchUpWithOtherDesks()
{
    // The screen showed a race another desk has moved on from: it shows the
    // night as it is now, from the start of a bettor's turn.
    race().followOtherDesks();
    // The whole screen is loaded again and not just refreshed, so a bet being composed for the
    // earlier state is not carried into the new one.
    load();
}

// A changed card can alter saddle numbers, names and pools, so both the captions and the pool
// colours are redone.
void FrmAltBet::cardChanged()
{
    refreshHorseCaptions();
    colourHorseButtons();
}

// Money moves the odds, which are the third line of each caption. The colours come from the pools
// and need no redoing.
void FrmAltBet::moneyChanged()
{
    refreshHorseCaptions();
}

// Clears the red that blinking may have left behind. After a bet is placed or a turn ends, step
// one is left out and blinkNextStep settles its colour on the next tick.
void FrmAltBet::whitenStepLabels(bool stepOneToo)
{
    if (stepOneToo) setBackColour(lblone_, colours::White);
    for (QLineEdit* step : {lbltwo_, lblthree_, lblfour_}) setBackColour(step, colours::White);
}

// Writes saddle number, name and odds on three lines of each button. Posts without a horse are
// written too, so a button does not keep the caption of a horse that has gone.
void FrmAltBet::refreshHorseCaptions()
{
    for (int h = 1; h <= PostCount; ++h) {
        const HorseRow& horse = table().horseTable(h);
        horseButtons_[static_cast<std::size_t>(h - 1)]->setCaption(
            qs(horse.saddle + "\n" + horse.name + "\n" + table().horseTotals(h).odds));
    }
}

void FrmAltBet::colourHorseButtons()
{
    for (int h = 1; h <= PostCount; ++h) {
        // A value above 0 is a pool and indexes poolColours directly, without the minus one used
        // for the buttons; anything else gets the plain light blue.
        const int p = poolValue(table().horseTable(h).pool);
        setBackColour(horseButtons_[static_cast<std::size_t>(h - 1)],
                      p > 0 ? toQColor(table().poolColours[static_cast<std::size_t>(p)]) : colours::Cyan);
    }
}

// First stop for the keys of the screen. F10 is tested first, then the closed race, then the
// widget holding the focus decides between bettor search and bet building. Returning true swallows
// the key, so a focused button does not also react to it.
bool FrmAltBet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Comes before the test of open_, so that on a closed race F10 still reaches closeBetting,
        // which tells why it is refused.
        if (key->key() == Qt::Key_F10) {
            closeBetting();
            return true;
        }
        // A hint answers one key: it is dropped at the next, before the handlers below may set a
        // new one.
        hint_.clear();
        if (!open_ && typesText(key) && key->key() != Qt::Key_Escape) {
            // After the off a key takes no bet: the typed line says why, at once.
            typed_.clear();
            hint_ = QStringLiteral("the betting on this race is closed: no bet is taken (the main menu's F10 "
                                   "reopens it if the off was a mistake)");
            showTyped();
            return true;
        }
        // The two handlers read the same key differently: "7" is bettor number 7 while the bettor
        // box has the focus, and saddle number 7 anywhere else. That is why the code moves the
        // focus with such care after each step.
        const bool used = watched == cbobettor_ ? findBettorByTyping(key) : composeByKeys(key);
        // Runs whether or not the key was used, since the hint has been cleared and typed_ may
        // have changed.
        showTyped();
        if (used) return true;
    }
    return Screen::eventFilter(watched, event);
}

// Shows typed_ and the hint on one line. With "1" typed during SMITH's turn it reads "TYPED
// (SMITH's bet): 1"; a hint follows after a dash, or directly when nothing is typed. With neither,
// the label is emptied.
void FrmAltBet::showTyped()
{
    if (typed_.isEmpty() && hint_.isEmpty()) {
        lbltyped_->clear();
        return;
    }
    // Whose bet the keys build: a number typed during a turn is a horse's, never the next bettor's.
    const QString whose = txtbettor_->text().isEmpty() || cbobettor_->hasFocus()
                              ? QString()
                              : QStringLiteral(" (") + txtbettor_->text() + QStringLiteral("'s bet)");
    lbltyped_->setText(QStringLiteral("TYPED") + whose + QStringLiteral(": ") + typed_ +
                       (hint_.isEmpty() ? QString() : (typed_.isEmpty() ? QString() : QStringLiteral(" - ")) + hint_));
}

// Gives the reason a saddle number finds no horse. Scratched horses are looked through first, so
// the operator can tell a bettor that the horse is out and not merely that the number is wrong.
QString FrmAltBet::noHorseWearing(const QString& saddle)
{
    // Reading the card can fail, and a hint is not worth stopping the betting for: the general
    // sentence below is used instead.
    try {
        for (const HorseRow& horse : race().card().scratchedHorses())
            if (qs(horse.saddle).trimmed().compare(saddle, Qt::CaseInsensitive) == 0)
                return QStringLiteral("%1 is scratched: no bets on it").arg(qs(horse.name).trimmed());
    } catch (const FileError&) {
    }
    return QStringLiteral("no horse running wears %1").arg(saddle);
}

void FrmAltBet::pickBetLine(int step)
{
    // Only bets: the separator line between prior bets and this turn's is skipped.
    const std::vector<SlipLine>& lines = race().desk().turn().lines;
    int row = lstbetsprior_->currentRow();
    for (int tries = 0; tries < lstbetsprior_->count(); ++tries) {
        row = row < 0 ? (step > 0 ? 0 : lstbetsprior_->count() - 1) : row + step;
        // No wrapping round: at either end the pick stays where it was.
        if (row < 0 || row >= lstbetsprior_->count()) return;
        if (row < static_cast<int>(lines.size()) && !(lines[static_cast<std::size_t>(row)].bet == BetRecord{})) {
            lstbetsprior_->setCurrentRow(row);
            // Being the current row is not enough, as clearPriorBet and the Delete key also ask
            // whether the item is selected.
            lstbetsprior_->item(row)->setSelected(true);
            hint_ = QStringLiteral("Delete or - takes back (or refunds) the bet picked");
            return;
        }
    }
}

// Handles keys while the bettor box has the focus. Typing moves the box's current entry without
// starting a turn; Enter starts it. It returns false for keys the list should handle itself.
bool FrmAltBet::findBettorByTyping(QKeyEvent* key)
{
    if (isEnterKey(key)) {
        typed_.clear();
        if (cbobettor_->currentIndex() < 0) {
            refuseTyping();
            return true;
        }
        // setCurrentIndex, used by the search below, does not raise activated, so Enter has to
        // raise it for pickBettor to run.
        emit cbobettor_->activated(cbobettor_->currentIndex()); // as a pick with the mouse
        // From here the keys build a bet, so the focus leaves the bettor box and the next digit is
        // a saddle number.
        body()->setFocus();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        typed_.clear();
        return true;
    }
    if (key->key() == Qt::Key_Backspace)
        typed_.chop(1);
    else if (!key->text().isEmpty() && key->text().at(0).isPrint())
        typed_ += key->text().toUpper();
    else
        return false; // arrows, Tab, F4: the list's own keys
    // A number finds the bettor of that number, letters the first name
    // that begins with them, as the list is sorted.
    int found = -1;
    bool number = false;
    // The typed text counts as a number only when the whole of it is one: "12" looks for bettor
    // 12, while "12A" is compared with the beginnings of the names.
    const int wanted = typed_.toInt(&number);
    // Stops at the first match. With typed_ emptied by Backspace the loop does not run and the
    // current entry stays as it is.
    for (int i = 0; i < cbobettor_->count() && found < 0 && !typed_.isEmpty(); ++i) {
        const QString name = cbobettor_->itemText(i);
        if (number) {
            if (cbobettor_->itemData(i).toInt() == wanted) found = i;
        } else if (name.startsWith(typed_, Qt::CaseInsensitive)) {
            found = i;
        }
    }
    if (found >= 0) cbobettor_->setCurrentIndex(found);
    return true;
}

// Turns keys into the steps of a bet. The order of the tests is the grammar: commands first, then
// a position letter, then the saddle number, and digits become an amount once horse and position
// are both chosen. So "7", "W", "5", Enter bets 5 to win on saddle number 7.
bool FrmAltBet::composeByKeys(QKeyEvent* key)
{
    if (key->key() == Qt::Key_F9) {
        // A bet finished but not placed is placed first: F9 ends the turn with it.
        const bool finished = txthorse_->text() != Blank && txtwps_->text() != Blank && composedAmount() != 0;
        if (finished && cmddone_->isVisible()) {
            // A click returns no result, but its handler has finished when click() returns. The
            // number of lines therefore tells whether the bet went in; if it did not grow, F9
            // stops here and does not take payment for a turn lacking the bet.
            const std::size_t before = race().desk().turn().lines.size();
            cmddone_->click();
            if (race().desk().turn().lines.size() == before) return true; // refused: said why
        }
        if (cmdpay_->isVisible())
            cmdpay_->click();
        else
            hint_ = QStringLiteral("no new bets to pay for");
        return true;
    }
    if (txtbettor_->text().isEmpty()) return false; // no bettor yet: nothing to compose
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        pickBetLine(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    }
    // Delete, or "-" where a keyboard has no Delete near the numbers.
    if (key->key() == Qt::Key_Delete || (key->key() == Qt::Key_Minus && typed_.isEmpty())) {
        // Without a selected row clearPriorBet would still open its question, so the keyboard asks
        // for a pick first.
        if (QListWidgetItem* item = lstbetsprior_->currentItem(); item && item->isSelected())
            clearPriorBet();
        else
            hint_ = QStringLiteral("pick a bet with Up or Down first");
        return true;
    }
    if (isEnterKey(key)) {
        // Both tests are needed: clearing or placing a bet blanks the horse box but leaves
        // selectedPost_ at the last post, so a post number alone does not mean a horse is chosen.
        if (selectedPost_ == 0 || txthorse_->text() == Blank) {
            if (typed_.isEmpty())
                hint_ = QStringLiteral("type the horse's number first");
            else if (!chooseTypedHorse(true))
                hint_ = noHorseWearing(typed_);
        } else if (txtwps_->text() == Blank) {
            hint_ = QStringLiteral("W, P, S or B next");
        } else if (composedAmount() == 0) {
            hint_ = QStringLiteral("the amount next");
        } else if (cmddone_->isVisible()) {
            cmddone_->click();
        }
        // Comes after the branches above, because noHorseWearing still needs the typed text for
        // its sentence.
        typed_.clear();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        // Drops the bet being built; with none, the keyboard goes back to
        // the bettor box (unless this bettor's turn is still to be paid).
        const bool building =
            !typed_.isEmpty() || txthorse_->text() != Blank || txtwps_->text() != Blank || composedAmount() != 0;
        typed_.clear();
        if (building) {
            clearComposedBet();
            // clearComposedBet leaves the place button alone, so it is hidden here, which also
            // stops Enter and F9 from placing.
            cmddone_->hide();
        } else {
            takeKeyboardBack();
        }
        return true;
    }
    const QString text = key->text().toUpper();
    // Function keys and bare modifiers bring no single character and are handed back to Qt.
    if (text.size() != 1) return false;
    const QChar c = text.at(0);
    const bool horseChosen = txthorse_->text() != Blank;
    const bool positionChosen = txtwps_->text() != Blank;
    static const QString positions = QStringLiteral("WPSB");
    // Gives 0 to 3 for W, P, S and B, and -1 for other characters. The same number indexes the
    // button names below.
    const qsizetype position = positions.indexOf(c);
    // A letter that goes on a saddle number being typed ("2B") is part of it.
    bool partOfSaddle = false;
    // Looks only while a saddle number is half typed and no horse is chosen. With saddles "2" and
    // "2B", typing 2 then B goes on to "2B", whereas 2 then W picks horse 2 to win. With nothing
    // typed, B is simply BOARD.
    for (int h = 1; h <= PostCount && !horseChosen && !typed_.isEmpty(); ++h)
        partOfSaddle |= qs(table().horseTable(h).saddle).trimmed().toUpper().startsWith(typed_ + c);
    // The letter also finishes a number that was waiting for more. With saddles 1 and 10, "1"
    // alone is held back, and "W" after it settles on 1. When a horse is already chosen, the
    // letter just changes the position.
    if (position >= 0 && !partOfSaddle && (horseChosen || chooseTypedHorse(true))) {
        static const char* buttons[] = {"cmdwin", "cmdplace", "cmdshow", "cmdboard"};
        if (auto* b = body()->findChild<QPushButton*>(QString::fromLatin1(buttons[position]))) b->click();
        typed_.clear();
        return true;
    }
    if (position >= 0 && !partOfSaddle && !horseChosen) {
        // W, P, S or B after a number no running horse wears: said, never kept as typed.
        hint_ = typed_.isEmpty() ? QStringLiteral("type the horse's number first") : noHorseWearing(typed_);
        typed_.clear();
        return true;
    }
    // Until the position is set, characters spell a saddle number even if a horse is chosen, so
    // typing another number changes the horse. After that digits mean money.
    if (!horseChosen || !positionChosen) {
        if (!c.isLetterOrNumber()) return false;
        typed_ += c;
        // Passes false because more digits may follow. On success typed_ is already empty and the
        // search below is not needed.
        if (!chooseTypedHorse(false)) {
            // Text that begins no running horse's number cannot become valid by typing on, so it
            // is dropped at once and explained. Text that does begin one is kept for the next key.
            bool begins = false;
            for (int h = 1; h <= PostCount && !begins; ++h)
                begins = !qs(table().horseTable(h).name).trimmed().isEmpty() &&
                         qs(table().horseTable(h).saddle).trimmed().toUpper().startsWith(typed_);
            if (!begins) {
                hint_ = noHorseWearing(typed_);
                typed_.clear();
            }
        }
        return true;
    }
    // The amount, typed as it reads: "5", "2.50".
    if (c.isDigit() || c == QLatin1Char('.')) {
        typed_ += c;
        double amount = 0;
        // The parsed value replaces the amount, unlike the keypad, which adds to it. Text that
        // does not parse leaves the amount box as it was, while the typed line still shows the
        // characters.
        if (parseNumber(ss(typed_), amount)) {
            txtamount_->setText(qs(plainAmount(amount)));
            cmddone_->show();
        }
        return true;
    }
    return false;
}

// Returns true when a horse was chosen, and then typed_ is empty; on false typed_ is untouched so
// the caller can go on with it or name it in a hint.
bool FrmAltBet::chooseTypedHorse(bool typingDone)
{
    // The horse by the number it wears: chosen as soon as no other saddle
    // number begins with what was typed, or when the typing is done.
    int exact = 0, starting = 0;
    for (int h = 1; h <= PostCount; ++h) {
        const QString saddle = qs(table().horseTable(h).saddle).trimmed().toUpper();
        // A post without a saddle number or a name holds no running horse. It must not count in
        // starting either, or it would hold back a choice that is in fact clear.
        if (saddle.isEmpty() || qs(table().horseTable(h).name).trimmed().isEmpty()) continue;
        if (saddle == typed_) exact = h;
        if (saddle.startsWith(typed_)) ++starting;
    }
    // With saddles 1, 10 and 2, "2" is chosen at once, since starting is 1. "1" matches exactly
    // but starting is 2, so it waits until typingDone says that no more will come.
    if (exact == 0 || (starting > 1 && !typingDone)) return false;
    // Clicks the button, so the keyboard ends in chooseHorse just as the mouse does.
    horseButtons_[static_cast<std::size_t>(exact - 1)]->click();
    typed_.clear();
    return true;
}

void FrmAltBet::refuseTyping()
{
    // The screen is not reloaded: that would throw away the composed bet and
    // an unpaid turn.
    tell(QStringLiteral("Must select bettor name from drop down list"), QStringLiteral("Bettor name"));
}

// True means refused, with the operator already told: the caller has to stop. Changing bettor,
// refunding a prior bet and leaving for the menu go through here.
bool FrmAltBet::refuseWhileUnpaid()
{
    if (!race().desk().turn().unpaid()) return false;
    tell(QStringLiteral("Must pay cashier first"), QStringLiteral("Bet"));
    return true;
}

// Rebuilds the list from the desk's turn so that rows and lines keep the same numbers. Clearing it
// drops the selection too, so a row picked before the change cannot be acted on afterwards.
void FrmAltBet::showBetList()
{
    lstbetsprior_->clear();
    for (const SlipLine& line : race().desk().turn().lines) lstbetsprior_->addItem(qs(line.text));
}

// Starts the turn of the bettor now shown in the box. The unpaid check comes before anything is
// touched, so a refused change leaves the earlier bettor's bet and totals in place.
void FrmAltBet::pickBettor()
{
    if (refuseWhileUnpaid()) return;
    txthorse_->setText(Blank);
    txtwps_->setText(Blank);
    txttotal_->setText(QStringLiteral("0"));
    txtamount_->setText(QStringLiteral("0"));
    cmdpay_->hide();
    const QString name = cbobettor_->currentText();
    txtbettor_->setText(name);
    typed_.clear(); // a search never carries over to the next bettor
    showTyped();
    // An empty string means the turn has started; otherwise it is the reason to show.
    if (const std::string refused = race().desk().startTurn(ss(name)); !refused.empty()) {
        // An empty name box makes composeByKeys ignore the bet keys, so no bet is built for a
        // bettor whose turn was refused.
        txtbettor_->clear();
        tell(qs(refused), QStringLiteral("Bet"));
        takeKeyboardBack();
        return;
    }
    showBetList();
    const double prior = race().desk().turn().priorTotal;
    txttotalprior_->setText(race().desk().turn().lines.size() > 1 ? moneyText(prior, DollarsGrouped)
                                                                  : QStringLiteral("0"));
    // The bettor has placed nothing yet in this turn, so money owing here was carried over. The
    // totals and the pay button are brought up as if the bets had just been placed.
    if (race().desk().turn().unpaid()) {
        // A desk of the shared night stopped before this turn was paid for.
        showTotals();
        cmdpay_->show();
        tell(qs(race().desk().turn().name) +
                 QStringLiteral("'s bets below the line were taken at a desk that stopped before they were paid "
                                "for: collect %1 and PAY, or clear the bets not paid for.")
                     .arg(moneyText(race().desk().turn().newTotal, DollarsGrouped)),
             QStringLiteral("Bet"));
    }
}

// Sets the text the operator checks and the post the bet is placed with. Both must change
// together, because placeComposedBet tests the text but sends selectedPost_.
void FrmAltBet::chooseHorse(int post)
{
    const HorseRow& horse = table().horseTable(post);
    txthorse_->setText(qs(horse.saddle + " - " + horse.name));
    selectedPost_ = post;
}

// Takes 1 to 4, in the order of the position buttons. As with the horse, the word shown and the
// number sent are set together.
void FrmAltBet::choosePosition(int position)
{
    txtwps_->setText(qs(positionWord(position)));
    selectedPosition_ = position;
}

// The amount box is the one place the amount is kept, so keypad, typing and placing all read it
// through here. Text that is not a number counts as 0.
double FrmAltBet::composedAmount() const
{
    double amount = 0;
    return parseNumber(ss(txtamount_->text()), amount) ? amount : 0;
}

void FrmAltBet::addToAmount(const QString& caption)
{
    double value = 0;
    parseNumber(ss(caption), value);
    // A leading plus adds to what is there: 2.00 in the box and "+.25" give 2.25. The "0.00" key
    // has no plus, so its amount becomes 0 whatever was there.
    const double amount = caption.startsWith(QLatin1Char('+')) ? composedAmount() + value : 0;
    txtamount_->setText(qs(plainAmount(amount)));
    // Shown after the zero key as well; a bet without an amount is turned down when it is placed.
    cmddone_->show();
}

// Drops the bet being built and keeps the bettor and the turn. The post and position numbers stay
// behind, so the Blank texts are what say that nothing is chosen.
void FrmAltBet::clearComposedBet()
{
    txtwps_->setText(Blank);
    txtamount_->setText(QStringLiteral("0"));
    txthorse_->setText(Blank);
    whitenStepLabels(true);
}

// Each tick finds the first step still missing and flips its colour, while the steps before it go
// white. The boxes are read afresh each time, so the blink follows mouse and keyboard without
// being told of changes.
void FrmAltBet::blinkNextStep()
{
    const QColor white = colours::White, red = colours::Red;
    auto toggle = [&](QWidget* step) { setBackColour(step, backColour(step) == white ? red : white); };
    const bool noHorse = txthorse_->text() == Blank;
    // With no bettor in the box step one blinks, and step four is whitened in case a turn ended
    // while it was red.
    if (cbobettor_->currentText().isEmpty()) {
        if (backColour(lblone_) == white)
            setBackColour(lblone_, red);
        else if (backColour(lblone_) == red)
            setBackColour(lblone_, white);
        setBackColour(lblfour_, white);
    } else {
        setBackColour(lblone_, white);
        if (noHorse) {
            toggle(lbltwo_);
        } else {
            setBackColour(lbltwo_, white);
            if (txtwps_->text() == Blank) {
                toggle(lblthree_);
            } else {
                setBackColour(lblthree_, white);
                // With horse and position chosen, the amount caption and the place button blink
                // together: red with green on one tick, white with white on the next.
                if (backColour(lblfour_) == white) {
                    setBackColour(lblfour_, red);
                    setBackColour(cmddone_, colours::Green);
                } else if (backColour(lblfour_) == red) {
                    setBackColour(lblfour_, white);
                    setBackColour(cmddone_, white);
                }
            }
        }
    }
    // With no bet under way and new money owing, the choice is another horse or paying. The pay
    // button takes its colour from step two, green while that is white, so the two alternate.
    if (noHorse && race().desk().turn().newTotal > 0)
        setBackColour(cmdpay_, backColour(lbltwo_) == white ? colours::Green : white);
    timer_->setInterval(BlinkMs);
}

// Shows the new bets alone and the new and prior bets together: 12 dollars of prior bets and 5 of
// new ones show as 5 and 17.
void FrmAltBet::showTotals()
{
    const BettingTurn& turn = race().desk().turn();
    txttotal_->setText(moneyText(turn.newTotal, DollarsGrouped));
    txttotalprior_->setText(moneyText(turn.newTotal + turn.priorTotal, DollarsGrouped));
}

// Sends the composed bet to the desk and acts on the outcome. Incomplete and full-race answers
// leave the composed boxes as they are; a bet placed empties them for the next one.
void FrmAltBet::placeComposedBet()
{
    const bool composed =
        !cbobettor_->currentText().isEmpty() && txthorse_->text() != Blank && txtwps_->text() != Blank;
    // Zeros go in for a bet that is not complete, since the two members may still hold the horse
    // and position of the bet before.
    const PlacedBet placed =
        race().desk().placeBet(composed ? selectedPost_ : 0, composed ? selectedPosition_ : 0, composedAmount());
    switch (placed.outcome) {
    case PlacedBet::Outcome::Incomplete:
        tell(QStringLiteral("Missing bettor, horse, position, or amount"), QStringLiteral("Bet"));
        if (!txtbettor_->text().isEmpty())
            body()->setFocus(); // the bet goes on being built
        else
            takeKeyboardBack();
        return;
    case PlacedBet::Outcome::RaceFull:
        tell(QStringLiteral("This race holds the most bets it can (%1 bet records): no more bets can be placed")
                 .arg(MaxBets),
             QStringLiteral("Bet"));
        takeKeyboardBack();
        return;
    // Breaks and does not return: the list and totals are drawn again from the desk's turn,
    // whatever the failure left in it, and the boxes below stay filled in.
    case PlacedBet::Outcome::Failed: reportError(*placed.failure); break;
    case PlacedBet::Outcome::Refused:
        tell(qs(placed.refusal), QStringLiteral("Bet"));
        // Behind means other desks have moved on, so the refusal is shown first and then the
        // screen is loaded anew, which drops the composed bet.
        if (placed.behind) catchUpWithOtherDesks();
        takeKeyboardBack();
        return;
    case PlacedBet::Outcome::Placed: break;
    }
    showBetList();
    showTotals();
    if (race().desk().turn().newTotal != 0) cmdpay_->show();
    // Bettor and turn stay, so the same person can go straight on to the next horse.
    if (placed.outcome != PlacedBet::Outcome::Failed) {
        txthorse_->setText(Blank);
        txtwps_->setText(Blank);
        txtamount_->setText(QStringLiteral("0"));
        cmddone_->hide();
        whitenStepLabels(false);
    }
    takeKeyboardBack();
}

// Ends the turn at the desk first and only then asks about the receipt, so the answer decides the
// printing and not the payment.
void FrmAltBet::payForNewBets()
{
    // Both buttons go before the desk is asked, and come back below if the payment is refused
    // while the turn still stands.
    cmdpay_->hide();
    cmddone_->hide();
    const TurnPayment payment = race().desk().payTurn();
    if (!payment.refusal.empty()) {
        tell(qs(payment.refusal));
        // The turn no longer exists at the desk, so bringing back the pay button would offer
        // nothing to pay: the screen is cleared for the next bettor.
        if (payment.turnGone) {
            endTurn();
            return;
        }
        cmdpay_->show();
        cmddone_->show();
        cmdpay_->setFocus();
        return;
    }
    // The money to collect and the receipt on one box: Enter prints it,
    // Escape does not, and the turn is closed either way.
    QString question = QStringLiteral("PAY CASHIER ") + moneyText(payment.collect, DollarsPlain) +
                       QStringLiteral("\n\nPrint Receipt? (Enter prints it, Escape does not)");
    if (!payment.receiptNotKept.empty())
        question += QStringLiteral("\n\nThis receipt could not be kept for the pay desk's scanner (") +
                    qs(payment.receiptNotKept) + QStringLiteral("): if it wins, pay it from the winners list.");
    if (ask(question, QStringLiteral("Print"))) guarded([&] { printDocument(payment.receipt, FileOp::BetsAppend); });
    endTurn();
}

void FrmAltBet::reprintReceipts()
{
    // A turn being served has no receipt yet: its money is collected first.
    if (race().desk().turnUnpaid()) {
        tell(QStringLiteral("Collect the money for the new bets first (F9): their receipt comes then."),
             QStringLiteral("Reprint"));
        return;
    }
    guarded([&] {
        // An empty name means nobody is being served, and then the last receipt is meant;
        // otherwise it is the bettor's receipts for this race.
        const std::string name = race().desk().turn().name;
        const std::vector<Document> receipts =
            name.empty() ? race().receipts().lastReceipt(race().desk().unkeptReceipt())
                         : race().receipts().receiptsOf(name, race().desk().unkeptReceipt());
        if (receipts.empty()) {
            tell(name.empty()
                     ? QStringLiteral("No receipt has been printed tonight yet.")
                     : QStringLiteral("%1 has no receipt for race %2.").arg(qs(name)).arg(race().gate().raceNumber()),
                 QStringLiteral("Reprint"));
            return;
        }
        // The receipts are joined end to end and handed to the printer in one call, in the order
        // they were returned.
        Document all;
        for (const Document& receipt : receipts) all.insert(all.end(), receipt.begin(), receipt.end());
        printDocument(all, FileOp::BetsOpen);
    });
}

// Empties the screen for the next bettor. It changes nothing at the desk, so it belongs after
// payTurn has closed the turn or reported it gone.
void FrmAltBet::endTurn()
{
    lstbetsprior_->clear();
    txthorse_->setText(Blank);
    txtwps_->setText(Blank);
    txtamount_->setText(QStringLiteral("0"));
    txttotal_->setText(QStringLiteral("0"));
    txttotalprior_->setText(QStringLiteral("0"));
    txtbettor_->clear();
    whitenStepLabels(false);
    // Index -1 empties the bettor box, which sends the blink back to step one and makes a stray
    // Enter ask for a name instead of starting the last bettor again.
    cbobettor_->setCurrentIndex(-1);
    typed_.clear();
    showTyped();
    cbobettor_->setFocus(); // ready for the next bettor
}

// A line holding a default BetRecord is the separator; rows below it are this turn's. With the
// separator at row 2, row 3 gives true, while row 1 and the separator itself give false.
bool FrmAltBet::isBetOfThisTurn(int row)
{
    const std::vector<SlipLine>& lines = race().desk().turn().lines;
    for (int i = 0; i < row && i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].bet == BetRecord{}) return true; // the separator is above it
    return false;
}

// Does two different things by the row picked: a bet of this turn is taken back with no money
// moved, and a prior bet is refunded. The question asked beforehand differs too, so the operator
// knows whether cash is due.
void FrmAltBet::clearPriorBet()
{
    QListWidgetItem* item = lstbetsprior_->currentItem();
    const bool selected = item && item->isSelected();
    // A bet of this turn can be taken back before it is paid for; a prior
    // bet is refunded only between turns, when no money is half collected.
    const bool takeBack = selected && isBetOfThisTurn(lstbetsprior_->row(item));
    if (!takeBack && refuseWhileUnpaid()) {
        takeKeyboardBack();
        return;
    }
    const bool sure = takeBack ? ask(QStringLiteral("Take back ") + item->text().simplified() +
                                         QStringLiteral("? It is not paid for yet: nothing is handed back."),
                                     QStringLiteral("Take back bet"))
                               : ask(QStringLiteral("Delete ") + (selected ? item->text() : QString()),
                                     QStringLiteral("Clear prior bet"));
    if (!sure) {
        takeKeyboardBack();
        return;
    }
    // Set inside the guarded block and read after it, since a return in there leaves just the
    // lambda. It stays false if an exception cuts the block short.
    bool sameBettor = false;
    guarded([&] {
        // Passes the row as the line number in the turn, or -1 when no row is selected. It must be
        // read before showBetList, which deletes the item.
        const ClearedBet cleared = race().desk().clearPriorBet(selected ? lstbetsprior_->row(item) : -1);
        switch (cleared.outcome) {
        case ClearedBet::Outcome::NotABet: tell(QStringLiteral("Must select bet first"), QStringLiteral("Bet")); return;
        case ClearedBet::Outcome::RaceFull:
            tell(QStringLiteral("This race holds the most bets it can (%1 bet records): the bet cannot be cleared")
                     .arg(MaxBets),
                 QStringLiteral("Bet"));
            return;
        case ClearedBet::Outcome::Refused:
            tell(qs(cleared.refusal), QStringLiteral("Bet"));
            if (cleared.behind) catchUpWithOtherDesks();
            return;
        case ClearedBet::Outcome::Cleared: break;
        }
        showBetList();
        if (cleared.takenBack) {
            // Nothing was collected for it: the turn's total is what to collect,
            // and the keys go on with this bettor's next bet.
            showTotals();
            // When the bet taken back was the last one owing, nothing is left to pay, and F9 must
            // not find the button.
            if (!race().desk().turn().unpaid()) cmdpay_->hide();
            sameBettor = true;
            return;
        }
        tell(QStringLiteral("Refund ") + qs(race().desk().turn().name) + QLatin1Char(' ') +
                 moneyText(cleared.refund, DollarsPlain),
             QStringLiteral("Refund bet"));
        txttotalprior_->setText(moneyText(race().desk().turn().priorTotal, DollarsGrouped));
    });
    // takeKeyboardBack would go to the bettor box if this was the last unpaid bet. Here the same
    // bettor is still being served, so the focus goes to the body in either case.
    if (sameBettor) {
        typed_.clear();
        showTyped();
        body()->setFocus();
        return;
    }
    takeKeyboardBack();
}

void FrmAltBet::takeKeyboardBack()
{
    // While a turn is unpaid the keys go on building this bettor's bets;
    // otherwise the next keys are the next bettor's name or number (Enter
    // goes on with the bettor picked).
    typed_.clear();
    showTyped();
    if (race().desk().turn().unpaid()) {
        body()->setFocus();
        return;
    }
    cbobettor_->setFocus();
}

// Brings open_, the race label and the button caption in line with the gate. They are set
// together, because eventFilter refuses keys by open_ while the operator goes by the labels.
void FrmAltBet::phaseChanged()
{
    RaceInProgress now;
    try {
        now = race().gate().inProgress();
    } catch (const FileError&) {
        // If the race cannot be read, the earlier flag and captions stay as they were.
        return;
    }
    const bool open = now.phase == Phase::Betting;
    open_ = open;
    lblrace_->setText(open ? QStringLiteral("RACE %1").arg(now.race.number)
                           : QStringLiteral("RACE %1 - BETTING CLOSED").arg(now.race.number));
    cmdclosebetting_->setText(open ? QStringLiteral("CLOSE BETTING ON RACE %1 (F10)").arg(now.race.number)
                                   : QStringLiteral("RACE %1: BETTING CLOSED").arg(now.race.number));
}

// Closes the betting after a question. The gate is asked before it, so the operator is not made to
// confirm something that would be refused anyway.
void FrmAltBet::closeBetting()
{
    const QString title = QStringLiteral("Close Betting");
    guarded([&] {
        if (const std::string refused = race().gate().refusal(PhaseGate::Act::CloseBetting); !refused.empty()) {
            tell(qs(refused), title);
            return;
        }
        if (!ask(QStringLiteral("Close the betting on race %1 (the off)? No more bets are taken, cleared or refunded "
                                "by a scratch; the main menu reopens it if the off was a mistake.")
                     .arg(race().gate().raceNumber()),
                 title))
            return;
        // The answer is checked again, as closing can still be refused after the first check, for
        // instance if things changed while the question stood open.
        if (const std::string refused = race().gate().closeBetting(); !refused.empty()) tell(qs(refused), title);
    });
}

void FrmAltBet::showSummary()
{
    navigator().showScreen(QStringLiteral("frmsummary"));
}

void FrmAltBet::returnToMenu()
{
    // A turn is never cut off: its money is collected before the screen goes.
    if (refuseWhileUnpaid()) return;
    // Reached only with no money owing. The blinking stops and the desk lets go of the bettor
    // before the menu is shown; load() starts the timer again on the way back.
    timer_->stop();
    race().desk().leaveBettor();
    backToMenu();
}

} // namespace stridemark
