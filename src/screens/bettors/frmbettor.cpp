/*
 * Builds the screen that keeps the bettor roster and turns its keys and buttons into calls on the
 * race's roster. Typed names are added on Enter, while deleting works on the name showing in the
 * drop-down list. The screen holds no roster of its own: showRoster refills the list from table(),
 * on load and again on rosterChanged. Deleting one bettor goes through a refund plan, and clearing
 * them all is refused while bets are on file. Leaving for the menu and ending the program both
 * pass through saveRoster, which writes only when the roster reports something unsaved.
 */
#include "frmbettor.h"

#include "screens/controls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stridemark {

// Lays out three equal columns: add on the left, list in the middle, delete on the right. The
// instruction labels are created empty here and get their text in load().
FrmBettor::FrmBettor(Session& session, QWidget* parent) : Screen(session, QStringLiteral("frmbettor"), parent)
{
    setWindowTitle(QStringLiteral("Bettor update"));
    auto* grid = new QGridLayout(body());
    grid->setHorizontalSpacing(30);
    QFont headFont = font();
    headFont.setPointSize(16);
    headFont.setBold(true);
    QFont textFont = font();
    textFont.setPointSize(12);
    QFont buttonFont = textFont;
    buttonFont.setBold(true);
    buttonFont.setPointSize(13);

    auto heading = [&](const char* name, const char* caption) {
        QLabel* l = makeLabel(body(), QString::fromLatin1(name), QString::fromLatin1(caption));
        l->setFont(headFont);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    // The handler is passed as a member function pointer, so each button's clicked signal is wired
    // where the button is made, and a new handler must take no arguments and return nothing.
    auto button = [&](const char* name, const char* caption, const char* tooltip, void (FrmBettor::*h)()) {
        QPushButton* b = makeButton(body(), QString::fromLatin1(name), QString::fromLatin1(caption),
                                    QString::fromLatin1(tooltip), colours::Green);
        b->setFont(buttonFont);
        b->setMinimumHeight(44);
        connect(b, &QPushButton::clicked, this, h);
        return b;
    };

    auto* left = new QVBoxLayout;
    left->addWidget(heading("Label1", "ADD A BETTOR"));
    lblenter_ = makeLabel(body(), QStringLiteral("lblenter"), QString(), colours::White);
    lblenter_->setFont(textFont);
    left->addWidget(lblenter_);
    QLabel* newName = makeLabel(body(), QStringLiteral("Label4"), QStringLiteral("NEW BETTOR NAME"));
    newName->setFont(buttonFont);
    left->addWidget(newName);
    txtbettorname_ = makeBox(body(), QStringLiteral("txtbettorname"), QString(), false,
                             QStringLiteral("Enter bettor name to be added here and press 'Enter'"));
    txtbettorname_->setFont(buttonFont);
    // The filter sees the key before the box does, which is how Enter adds a name through
    // eventFilter without a button.
    txtbettorname_->installEventFilter(this);
    left->addWidget(txtbettorname_);
    // Each name added is confirmed here, not in a box: a box would take the
    // Enter that ends the next name typed, and that name would be lost.
    lbladded_ = makeLabel(body(), QStringLiteral("lbladded"), QString(), colours::Yellow);
    lbladded_->setFont(buttonFont);
    // Hidden until the first successful add; addBettor then sets its text and shows it.
    lbladded_->hide();
    left->addWidget(lbladded_);
    left->addStretch(1);
    left->addWidget(button("cmdreturn", "MAIN MENU", "Return to main menu", &FrmBettor::saveAndReturn));

    auto* middle = new QVBoxLayout;
    middle->addWidget(heading("Label3", "BETTOR LIST"));
    cbobettornames_ = new QComboBox(body());
    cbobettornames_->setObjectName(QStringLiteral("cbobettornames"));
    cbobettornames_->setToolTip(
        QStringLiteral("Click the down arrow to display a list of all bettors in alphabetical sequence"));
    cbobettornames_->setFont(buttonFont);
    cbobettornames_->setMaxVisibleItems(25);
    showBettorNumbers(cbobettornames_);
    cbobettornames_->installEventFilter(this);
    middle->addWidget(cbobettornames_);
    middle->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(heading("Label2", "DELETE A BETTOR"));
    lblcombo_ = makeLabel(body(), QStringLiteral("lblcombo"), QString(), colours::White);
    lblcombo_->setFont(textFont);
    right->addWidget(lblcombo_);
    right->addWidget(button("cmddelete", "DELETE A BETTOR", "Delete selected bettor, returning any bets - ",
                            &FrmBettor::deleteBettor));
    right->addWidget(button("cmdclearbettors", "CLEAR ALL BETTORS", "Clear all bettors - must clear all bets first",
                            &FrmBettor::clearBettors));
    right->addStretch(1);

    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
}

void FrmBettor::load()
{
    showBannerAndNotice();
    lblenter_->setText(
        QStringLiteral("Enter bettor name using capital letters as LASTNAME-FIRSTNAME and press enter.\n\nSeparate "
                       "LN-FN with a dash e.g. SMITH-JOHN.\n\nNames are stored in alphabetical sequence."));
    lblcombo_->setText(
        QStringLiteral("Click down arrow to display bettor list.\n\nUse scroll bar to move through list.\n\nClick on "
                       "name to be deleted.\n\nClick 'DELETE A BETTOR' to delete a bettor name.\n\nClick CLEAR ALL "
                       "BETTORS to delete all bettors."));
    // Opened before showRoster, so that the list is filled from the roster just opened.
    guarded([this] { race().roster().openRoster(); });
    showRoster();
}

void FrmBettor::rosterChanged()
{
    showRoster();
}

void FrmBettor::showRoster()
{
    fillBettorList(cbobettornames_, table());
}

// Returning true uses the key up, so the watched widget never receives it. Everything else,
// including keys in the list that type no text, goes on to Screen::eventFilter.
bool FrmBettor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == txtbettorname_ && isEnterKey(key)) {
            addBettor();
            return true;
        }
        if (watched == cbobettornames_ && typesText(key)) {
            refuseTyping();
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

// Ends in one of three ways: a file error is reported, a refusal is told with the roster's own
// message, or the name is confirmed in the yellow label. The box is cleared only in the last case,
// so a refused name can be corrected instead of retyped.
void FrmBettor::addBettor()
{
    const QString title = QStringLiteral("Bettors");
    AddedBettor added;
    try {
        // Outer spaces are dropped first, so "  SMITH-JOHN " is added as "SMITH-JOHN". An empty
        // box is not stopped here: the empty name goes to the roster like any other.
        added = race().roster().addBettor(ss(txtbettorname_->text().trimmed()));
    } catch (const FileError& e) {
        // Not on disk, so not on the roster: the name stays in the box to try again.
        reportError(e);
        showRaceNotices();
        return;
    }
    showRaceNotices();
    if (!added.added) {
        tell(added.message, title);
        return;
    }
    lbladded_->setText(qs(added.message));
    lbladded_->show();
    txtbettorname_->clear();
}

void FrmBettor::refuseTyping()
{
    tell(QStringLiteral("Must select bettor name from drop down list"), QStringLiteral("Bettor name"));
}

void FrmBettor::clearBettors()
{
    // Checked before the question is asked, so the operator is not asked to confirm something that
    // would then be refused.
    if (race().ledger().betsOnFile()) {
        tell(QStringLiteral("Must clear bets first"), QStringLiteral("Clear bettors"));
        return;
    }
    if (!ask(QStringLiteral("Clear All Bettors?"), QStringLiteral("Bettors"))) return;
    cbobettornames_->clear();
    guarded([this] {
        race().roster().clearRoster();
        // Told from inside the guarded step, after clearRoster: if that throws, this message is
        // skipped.
        tell(QStringLiteral("Bettor file cleared"), QStringLiteral("Bettors"));
    });
}

void FrmBettor::programEnding()
{
    saveRoster();
}

void FrmBettor::saveAndReturn()
{
    saveRoster();
    backToMenu();
}

// Catches FileError itself instead of letting it out, so saveAndReturn still reaches backToMenu
// after a failed write.
void FrmBettor::saveRoster()
{
    // Every name added or deleted was written as it changed: only what a
    // failure left unwritten is written now.
    if (!race().roster().unsaved()) return;
    try {
        race().roster().saveRoster();
    } catch (const FileError& e) {
        // A full disk must not keep the operator on this screen: the files
        // keep the last roster saved, and the operator is told so.
        reportError(e);
        // Only the ending of the second message below. With DiskFull it reads "must be entered
        // again once the disk has room."
        const QString when = e.code == errc::DiskFull ? QStringLiteral("once the disk has room")
                             : e.code == errc::PermissionDenied || e.code == errc::PathFileAccess
                                 ? QStringLiteral("once the data folder can be written (a read-only folder, or a "
                                                  "stick whose write-protect switch is on)")
                                 : QStringLiteral("once the files can be written");
        // The + binds tighter than the ?:, so the ending joins only the roster-not-saved text. A
        // failed Bettorsbackup write gets the first text alone, because Bettors itself was saved
        // by then.
        tell(e.op == FileOp::BettorsbackupWrite
                 ? QStringLiteral("Bettors was saved; Bettorsbackup keeps the roster as it was last saved.")
                 : QStringLiteral("The roster was not saved: Bettors and Bettorsbackup keep the roster as it was "
                                  "last saved. Names added or deleted since then must be entered again ") +
                       when + QStringLiteral("."),
             QStringLiteral("Bettors"));
    }
    showRaceNotices();
}

// Checks run from cheapest to last: a name is picked, the operator agrees, the roster still knows
// the name (findBettor gives 0 when it does not), and the plan carries no refusal.
void FrmBettor::deleteBettor()
{
    const QString name = cbobettornames_->currentText();
    if (name.isEmpty()) {
        tell(QStringLiteral("Select bettor from list first"));
        return;
    }
    if (!ask(QStringLiteral("Delete ") + name, QStringLiteral("Bettors"))) return;
    if (race().roster().findBettor(ss(name)) == 0) {
        tell(QStringLiteral("Bettor name not found"), QStringLiteral("Delete Bettor"));
        return;
    }
    guarded([&] {
        // Must come before the plan, which is worked out from the state this leaves behind.
        settleLostBets();
        const RefundPlan plan = race().roster().planBettorDelete(ss(name));
        if (!plan.refusal.empty()) {
            // The return leaves only the lambda, with the refund not yet committed.
            tell(plan.refusal, QStringLiteral("Bettors"));
            return;
        }
        // The roster's own change is handed over as a callback, not made here, so that it is tied
        // to the refund document. The callback holds plan by reference and must not be kept once
        // this lambda ends.
        commitRefund(plan.document, FileOp::BetsAppend, [&] { return race().roster().commitBettorDelete(plan); });
    });
}

} // namespace stridemark
