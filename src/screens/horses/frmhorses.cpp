/*
 * Shows the race card as rows of edit boxes and passes the operator's changes on to the race. The
 * constructor builds the widgets, load() opens the card, and cardChanged() rewrites the rows from
 * the race's table. In the other direction cardOnScreen() collects the boxes into a card, which
 * updating and scratching hand to race().card(). Boxes may therefore hold typing the race does not
 * know yet, and a redraw replaces it. Posts count from 1 in the race's calls and from 0 in rows_
 * and the control names.
 */
#include "frmhorses.h"

#include "screens/controls.h"

#include "core/money.h"
#include "core/recordform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stridemark {

// Builds the controls with placeholder contents only. The main window remembers this state before
// the first load() and restores it at later openings, so race data does not belong here.
FrmHorses::FrmHorses(Session& session, QWidget* parent) : Screen(session, QStringLiteral("frmhorses"), parent)
{
    setWindowTitle(QStringLiteral("Horses"));
    auto* columns = new QHBoxLayout(body());
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(6);
    columns->addLayout(grid, 3);

    QFont boxFont = font();
    boxFont.setPointSize(11);
    boxFont.setBold(true);
    // The order here is the column order, and must match the columns in which the boxes are placed
    // below.
    const struct {
        const char* name;
        const char* caption;
        const char* tooltip;
    } headings[] = {{"lblpost", "POST", "Post position in this race"},
                    {"lblpool", "POOL", "See instruction intext box on the right"},
                    {"lblnum", "NUMBER", "Number that the horse is wearing"},
                    {"lblhorse", "HORSE", "Name of the horse"}};
    int column = 0;
    for (const auto& h : headings) {
        QLabel* l = makeLabel(body(), QString::fromLatin1(h.name), QString::fromLatin1(h.caption), QColor(),
                              QString::fromLatin1(h.tooltip));
        l->setFont(boxFont);
        grid->addWidget(l, 0, column++);
    }
    // Row i is post i + 1 and sits in grid row i + 1, since the headings take grid row 0: post 1
    // has txtpool(0) and grid row 1.
    for (int i = 0; i < PostCount; ++i) {
        Row& r = rows_[static_cast<std::size_t>(i)];
        r.post = makeBox(body(), arrayName(QStringLiteral("txtpost"), i), QString::number(i + 1), true);
        r.pool = makeBox(body(), arrayName(QStringLiteral("txtpool"), i), QStringLiteral("0"), false);
        r.number = makeBox(body(), arrayName(QStringLiteral("txtnumber"), i), QStringLiteral(" "), false);
        r.horse = makeBox(body(), arrayName(QStringLiteral("txthorse"), i), QStringLiteral(" "), false);
        // The post is fixed: the keyboard never stops on it.
        r.post->setFocusPolicy(Qt::NoFocus);
        // A saddle number is a number and maybe a letter ("1A"): never a name.
        r.number->setMaxLength(3);
        for (QLineEdit* e : {r.post, r.pool, r.number, r.horse}) {
            e->setFont(boxFont);
            e->setMinimumHeight(24);
        }
        r.post->setMaximumWidth(60);
        r.pool->setMaximumWidth(60);
        r.number->setMaximumWidth(90);
        // A starting colour; colourRow() replaces it with the pool's colour when the row is shown.
        setBackColour(r.horse, colours::Cyan);
        grid->addWidget(r.post, i + 1, 0);
        grid->addWidget(r.pool, i + 1, 1);
        grid->addWidget(r.number, i + 1, 2);
        grid->addWidget(r.horse, i + 1, 3);
    }
    grid->setColumnStretch(3, 1);
    // What height is left goes under the card, never between the headings and their boxes.
    grid->setRowStretch(PostCount + 1, 1);

    auto* side = new QVBoxLayout;
    columns->addLayout(side, 2);
    // Empty until load() writes the instructions. Its stretch of 1 takes the spare height, which
    // keeps the buttons together at the foot of the column.
    lblpoolinfo_ = makeLabel(body(), QStringLiteral("lblpoolinfo"), QString(), colours::White);
    QFont infoFont = font();
    infoFont.setPointSize(10);
    lblpoolinfo_->setFont(infoFont);
    lblpoolinfo_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    side->addWidget(lblpoolinfo_, 1);
    // One entry per button, top to bottom. The handler is a member pointer, so the loop below can
    // build and connect them alike; a new handler must take no arguments and return nothing.
    const struct {
        const char* name;
        const char* caption;
        const char* tooltip;
        void (FrmHorses::*handler)();
    } buttons[] = {
        {"cmdupdatehorses", "UPDATE HORSES", "Read the horses from this screen and update disk file.",
         &FrmHorses::updateHorses},
        {"cmdscratch", "SCRATCH A HORSE",
         "Delete this horse and update any bettor's accounts who may have already bet this horse.",
         &FrmHorses::scratchHorse},
        {"cmdclearhorses", "CLEAR HORSES", "Clear all horses on the screen and on disk. - must clear all bets first",
         &FrmHorses::clearHorses},
        {"cmdmainmenu", "MAIN MENU", "Return to the main menu.", &FrmHorses::returnToMenu},
    };
    QFont buttonFont = font();
    buttonFont.setPointSize(13);
    buttonFont.setBold(true);
    for (const auto& b : buttons) {
        QPushButton* button = makeButton(body(), QString::fromLatin1(b.name), QString::fromLatin1(b.caption),
                                         QString::fromLatin1(b.tooltip), colours::Green);
        button->setFont(buttonFont);
        button->setMinimumHeight(40);
        connect(button, &QPushButton::clicked, this, b.handler);
        side->addWidget(button);
    }
}

// Writes no row itself: the boxes are filled by cardChanged(). It sets the instructions and the
// Tab order, opens the card and then places the focus.
void FrmHorses::load()
{
    showBannerAndNotice();
    lblpoolinfo_->setText(QStringLiteral(
        "Start by entering horse number and horse name for each post position. Use TAB key to move to "
        "next entry.\n\nLimit horse names to 12-15 characters to avoid display problems\n\nEnter pool "
        "number as follows:\n\nHorses from the same stable usually race as one horse and should be "
        "assigned a pool number.\n\nAll horses in a particular pool have the same pool number.\n\nThe "
        "first pool number MUST BE 1, the second pool number MUST BE 2, etc  - pool number must be 0 to "
        "9\n\nDON'T FORGET TO ASSIGN A POOL NUMBER TO THE FIELD HORSES\n\nAll other horses are pool 0."));
    QWidget* previous = nullptr;
    // Links each box to the one before it; the first has none and only starts the chain. The order
    // runs txtpool(0), txtnumber(0), txthorse(0), txtpool(1) and so on.
    auto chain = [&previous](QWidget* w) {
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    };
    // Tab goes across a row in the columns' order as shown (pool, saddle
    // number, name), then down to the next post.
    for (const Row& r : rows_) {
        chain(r.pool);
        chain(r.number);
        chain(r.horse);
    }

    // An opened card may come with a notice for the operator; an empty one means there is nothing
    // to say.
    guarded([this] {
        const std::string notice = race().card().openCard();
        if (!notice.empty()) tell(notice, QStringLiteral("Horses"));
    });
    rows_[0].number->setFocus(); // post 1's saddle number, then Tab to its name
}

// Rewrites the rows from the race's table, so entries typed but not yet updated are lost.
void FrmHorses::cardChanged()
{
    for (int i = 0; i < PostCount; ++i) showRow(i, table().horseTable(i + 1));
}

// Takes the boxes as they stand, saved or not. Element i is post i + 1, on which the lookups in
// scratch() rely.
std::vector<HorseRow> FrmHorses::cardOnScreen() const
{
    std::vector<HorseRow> card;
    for (const Row& r : rows_)
        card.push_back({ss(r.post->text()), ss(r.pool->text()), ss(r.number->text()), ss(r.horse->text())});
    return card;
}

void FrmHorses::showRow(int i, const HorseRow& h)
{
    const Row& r = rows_[static_cast<std::size_t>(i)];
    r.post->setText(qs(h.post));
    r.pool->setText(qs(h.pool));
    r.number->setText(qs(h.saddle));
    r.horse->setText(qs(h.name));
    // Comes after the boxes are set, because the colour is worked out from the text in the pool
    // box.
    colourRow(i);
}

void FrmHorses::colourRow(int i)
{
    const Row& r = rows_[static_cast<std::size_t>(i)];
    const int p = poolValue(ss(r.pool->text()));
    // The pool value is used directly as an index, so poolValue() must answer within the bounds of
    // poolColours.
    setBackColour(r.horse, toQColor(table().poolColours[static_cast<std::size_t>(p)]));
}

void FrmHorses::updateHorses()
{
    if (!ask(QStringLiteral("Update Horses?"), QStringLiteral("Horses"))) return;
    guarded([this] {
        // The whole card goes in at once, and the answer tells which of three ways it went: a bad
        // pool number, a refusal with its reason, or neither, when nothing more is said here.
        const RaceCard::Update update = race().card().updateCard(cardOnScreen());
        if (update.badPool != 0) {
            tell(QStringLiteral("Pool number must be between 0 and 9"), QStringLiteral("Horses"));
            // badPool is a post counted from 1, with 0 for none: post 4 resets the box in
            // rows_[3]. The other boxes keep what was typed, so the operator can correct and
            // update again.
            rows_[static_cast<std::size_t>(update.badPool - 1)].pool->setText(QStringLiteral("0"));
        } else if (!update.refusal.empty()) {
            tell(qs(update.refusal), QStringLiteral("Horses"));
            cardChanged(); // the card as it stands
        }
    });
}

void FrmHorses::clearHorses()
{
    // Tested before the question, so the operator is not asked to confirm something that bets on
    // file rule out.
    if (race().ledger().betsOnFile()) {
        tell(QStringLiteral("Must clear all bets first"), QStringLiteral("Clear horses"));
        return;
    }
    if (!ask(QStringLiteral("Clear All Horses?"), QStringLiteral("Horses"))) return;
    guarded([this] {
        race().card().clearCard();
        tell(QStringLiteral("Horse file cleared"), QStringLiteral("Horses"));
    });
}

// Gives the menu button a member function of the type the button table calls for.
void FrmHorses::returnToMenu()
{
    backToMenu();
}

// Checks the gate, asks whether a scratch is meant, and leaves the rest to scratch().
void FrmHorses::scratchHorse()
{
    // Refused before any question: after the off a scratch refunds nothing.
    bool refused = true;
    guarded([&] {
        const std::string refusal = race().gate().refusal(PhaseGate::Act::Scratch);
        if (!refusal.empty()) tell(qs(refusal), QStringLiteral("Horses"));
        // The flag starts true and is lowered only by this last step, so a check that ends early
        // counts as a refusal.
        refused = !refusal.empty();
    });
    if (refused) return;
    if (!ask(QStringLiteral("Scratch a horse?"), QStringLiteral("Horses"))) return;
    guarded([this] { scratch(); });
}

// Runs from the saddle number through confirmation and refund plan to the commit. Each return
// before commitRefund() leaves the scratch undone.
void FrmHorses::scratch()
{
    // Asked again: on a shared night another desk may have closed the
    // betting while the question was open.
    if (const std::string refused = race().gate().refusal(PhaseGate::Act::Scratch); !refused.empty()) {
        tell(qs(refused), QStringLiteral("Horses"));
        return;
    }
    // Asked by the number the horse wears, as on the betting screen and the
    // board: after a coupled entry (1, 1A) it is not the post.
    const std::optional<QString> answer =
        dialogs().input(QStringLiteral("Enter the saddle number of the horse to scratch (the number it wears)"),
                        QStringLiteral("Scratch"), QString());
    // A cancelled question and a blank answer both end quietly, without a message.
    if (!answer || answer->trimmed().isEmpty()) return;
    // One copy serves the lookup, the question and the plan, so they agree on the horse even if
    // the boxes are redrawn in between.
    const std::vector<HorseRow> card = cardOnScreen();
    // The answer is a post counted from 1; 0 means no horse wears that number.
    const int post = RaceCard::postWearing(card, ss(*answer));
    if (post == 0) {
        tell(QStringLiteral("No horse on the card wears saddle number ") + answer->trimmed().toUpper() +
                 QStringLiteral("."),
             QStringLiteral("Scratch"));
        return;
    }
    // With saddles 1, 1A and 2 at posts 1 to 3, the horse wearing 2 is at post 3 and is found in
    // card[2].
    const HorseRow& horse = card[static_cast<std::size_t>(post - 1)];
    const QString name = qs(horse.name);
    if (!ask(QStringLiteral("Scratch ") + qs(RaceCard::horseTitle(horse)) + QStringLiteral(", post %1?").arg(post),
             QStringLiteral("Horses")))
        return;

    // Must come before planScratch(), so that the refunds are planned on the state this leaves
    // behind.
    settleLostBets();
    // Planning is kept apart from committing: a refused plan ends here with its reason, before any
    // refund is committed.
    const RefundPlan plan = race().card().planScratch(card, post);
    if (!plan.refusal.empty()) {
        tell(plan.refusal, QStringLiteral("Horses"));
        return;
    }
    // The commit is handed over as a call for commitRefund() to make, together with the refund
    // document, rather than made here first.
    commitRefund(plan.document, FileOp::BetsAppend, [&] { return race().card().commitScratch(plan); });
    // The refund list on the screen as well as on paper: the operator hands
    // the money back from it.
    QString told = name + QStringLiteral(" scratched");
    if (plan.refundTotal != 0) {
        // Each refund line brings its own line break, so this extra one leaves a blank line under
        // the "scratched" heading. With no refunds the message is the heading alone.
        told += QStringLiteral("\n");
        for (const std::string& line : plan.document) told += QStringLiteral("\n") + qs(line);
    }
    tell(told, QStringLiteral("Horses"));
}

} // namespace stridemark
