#include "frmhorses.h"

#include "screens/controls.h"

#include "core/datafiles.h"
#include "core/money.h"
#include "core/roster.h"
#include "printing/refundlist.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stridemark {

FrmHorses::FrmHorses(Session& session, QWidget* parent)
    : Screen(session, QStringLiteral("frmhorses"), parent)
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
    for (int i = 0; i < PostCount; ++i) {
        Row& r = rows_[static_cast<std::size_t>(i)];
        r.post = makeBox(body(), arrayName(QStringLiteral("txtpost"), i), QString::number(i + 1), true);
        r.pool = makeBox(body(), arrayName(QStringLiteral("txtpool"), i), QStringLiteral("0"), false);
        r.number = makeBox(body(), arrayName(QStringLiteral("txtnumber"), i), QStringLiteral(" "), false);
        r.horse = makeBox(body(), arrayName(QStringLiteral("txthorse"), i), QStringLiteral(" "), false);
        r.post->setFocusPolicy(Qt::StrongFocus);
        for (QLineEdit* e : {r.post, r.pool, r.number, r.horse}) {
            e->setFont(boxFont);
            e->setMinimumHeight(24);
        }
        r.post->setMaximumWidth(60);
        r.pool->setMaximumWidth(60);
        r.number->setMaximumWidth(90);
        setBackColour(r.horse, colours::Cyan);
        grid->addWidget(r.post, i + 1, 0);
        grid->addWidget(r.pool, i + 1, 1);
        grid->addWidget(r.number, i + 1, 2);
        grid->addWidget(r.horse, i + 1, 3);
    }
    grid->setColumnStretch(3, 1);

    auto* side = new QVBoxLayout;
    columns->addLayout(side, 2);
    lblpoolinfo_ = makeLabel(body(), QStringLiteral("lblpoolinfo"), QString(), colours::White);
    QFont infoFont = font();
    infoFont.setPointSize(10);
    lblpoolinfo_->setFont(infoFont);
    lblpoolinfo_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    side->addWidget(lblpoolinfo_, 1);
    const struct {
        const char* name;
        const char* caption;
        const char* tooltip;
        void (FrmHorses::*handler)();
    } buttons[] = {
        {"cmdupdatehorses", "UPDATE HORSES", "Read the horses from this screen and update disk file.",
         &FrmHorses::cmdupdatehorses_Click},
        {"cmdscratch", "SCRATCH A HORSE",
         "Delete this horse and update any bettor's accounts who may have already bet this horse.",
         &FrmHorses::cmdscratch_Click},
        {"cmdclearhorses", "CLEAR HORSES",
         "Clear all horses on the screen and on disk. - must clear all bets first",
         &FrmHorses::cmdclearhorses_Click},
        {"cmdmainmenu", "MAIN MENU", "Return to the main menu.", &FrmHorses::cmdmainmenu_Click},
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
    auto chain = [&previous](QWidget* w) {
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    };
    for (const Row& r : rows_) {
        chain(r.number);
        chain(r.horse);
    }
    for (const Row& r : rows_) chain(r.pool);
    for (const Row& r : rows_) chain(r.post);

    try {
        race().fileOpLabel = "Horses input";
        files().close(WorkChannel);
        files().openInput(WorkChannel, dataFile(race(), "Horses"));
        for (int i = 0; i < PostCount; ++i) {
            const HorseRow h = readHorseRecord(files(), WorkChannel);
            if (!isPoolDigit(h.pool)) throwFileError(errc::TypeMismatch);
            race().horseTable(i + 1) = h;
            showRow(i, h);
        }
        files().close(WorkChannel);
    } catch (const FileError& e) {
        if (race().fileOpLabel != "Horses input") {
            reportError(e);
            return;
        }
        guarded([this] { rewriteHorsesFromBoxes(); });
    }
}

HorseRow FrmHorses::rowValues(int i) const
{
    const Row& r = rows_[static_cast<std::size_t>(i)];
    return {ss(r.post->text()), ss(r.pool->text()), ss(r.number->text()), ss(r.horse->text())};
}

void FrmHorses::showRow(int i, const HorseRow& h)
{
    const Row& r = rows_[static_cast<std::size_t>(i)];
    r.post->setText(qs(h.post));
    r.pool->setText(qs(h.pool));
    r.number->setText(qs(h.saddle));
    r.horse->setText(qs(h.name));
    colourRow(i);
}

void FrmHorses::colourRow(int i)
{
    const Row& r = rows_[static_cast<std::size_t>(i)];
    const int p = poolValue(ss(r.pool->text()));
    setBackColour(r.horse, toQColor(race().poolColours[static_cast<std::size_t>(p)]));
}

void FrmHorses::setDesignTexts(int i)
{
    showRow(i, {std::to_string(i + 1), "0", " ", " "});
}

void FrmHorses::rewriteHorsesFromBoxes()
{
    files().close(WorkChannel);
    files().openOutput(WorkChannel, dataFile(race(), "Horses"));
    for (int i = 0; i < PostCount; ++i) {
        const HorseRow h = rowValues(i);
        writeHorseRecord(files(), WorkChannel, h);
        HorseRow& t = race().horseTable(i + 1);
        t.pool = h.pool;
        t.saddle = h.saddle;
        t.name = h.name;
        colourRow(i);
    }
    files().close(WorkChannel);
}

void FrmHorses::resetForNewRace()
{
    for (int i = 0; i < PostCount; ++i) setDesignTexts(i);
    rewriteHorsesFromBoxes();
}

void FrmHorses::writeCard(const char* file, const char* label)
{
    files().close(WorkChannel);
    race().fileOpLabel = label;
    files().openOutput(WorkChannel, dataFile(race(), file));
    for (int i = 0; i < PostCount; ++i) {
        HorseRow h = rowValues(i);
        HorseRow& t = race().horseTable(i + 1);
        t.pool = h.pool;
        t.saddle = h.saddle;
        t.name = h.name;
        h.saddle = padRight(h.saddle, 2);
        writeHorseRecord(files(), WorkChannel, h);
        colourRow(i);
    }
    files().close(WorkChannel);
}

void FrmHorses::cmdupdatehorses_Click()
{
    if (!ask(QStringLiteral("Update Horses?"), QStringLiteral("Horses"))) return;
    for (Row& r : rows_) {
        if (!isPoolDigit(ss(r.pool->text()))) {
            tell(QStringLiteral("Pool number must be between 0 and 9"), QStringLiteral("Horses"));
            r.pool->setText(QStringLiteral("0"));
            return;
        }
    }
    guarded([this] {
        writeCard("Horses", "Horses output");
        writeCard("Horsesbackup", "Horsesbackup output");
    });
}

void FrmHorses::cmdclearhorses_Click()
{
    // Judged from the file: right after start-up the ledger in memory is empty
    // although the race may hold bets.
    if (fileHoldsRecords(dataFile(race(), "Bets"))) {
        tell(QStringLiteral("Must clear all bets first"), QStringLiteral("Clear horses"));
        return;
    }
    if (!ask(QStringLiteral("Clear All Horses?"), QStringLiteral("Horses"))) return;
    for (int i = 0; i < PostCount; ++i) {
        const Row& r = rows_[static_cast<std::size_t>(i)];
        r.post->setText(QString::number(i + 1));
        r.pool->setText(QStringLiteral("0"));
        r.number->clear();
        r.horse->clear();
    }
    guarded([this] {
        race().fileOpLabel = "Horses output";
        files().close(WorkChannel);
        files().openOutput(WorkChannel, dataFile(race(), "Horses"));
        for (int p = 1; p <= PostCount; ++p)
            files().writeRecord(WorkChannel, {Field::numberField(p), Field::textField("0"),
                                              Field::textField(""), Field::textField("")});
        files().close(WorkChannel);
        tell(QStringLiteral("Horse file cleared"), QStringLiteral("Horses"));
    });
}

void FrmHorses::cmdmainmenu_Click() { backToMenu(); }

void FrmHorses::cmdscratch_Click()
{
    if (!ask(QStringLiteral("Scratch a horse?"), QStringLiteral("Horses"))) return;
    try {
        scratch();
    } catch (const FileError& e) {
        reportError(e);
        files().close(BetsChannel);
    }
}

void FrmHorses::scratch()
{
    const std::optional<QString> answer =
        dialogs().input(QStringLiteral("Enter post position to scratch"), QStringLiteral("Scratch"),
                        QStringLiteral("0"));
    int post = 0;
    if (!answer || !convertToWhole16(ss(*answer), post)) throwFileError(errc::TypeMismatch);
    if (post < 1 || post > PostCount || rows_[static_cast<std::size_t>(post - 1)].horse->text().isEmpty()) {
        race().fileOpLabel = "Post position not valid";
        tell(QStringLiteral("Post position not valid"), QStringLiteral("Post position not valid"));
        files().close(BetsChannel);
        return;
    }
    const QString name = rows_[static_cast<std::size_t>(post - 1)].horse->text();
    if (!ask(QStringLiteral("Scratch ") + name, QStringLiteral("Horses"))) return;

    race().clearBettorList();
    race().fileOpLabel = "Bettors input";
    files().close(WorkChannel);
    files().openInput(WorkChannel, dataFile(race(), "Bettors"));
    readBettorsInOrder(race(), files());
    files().close(WorkChannel);

    race().fileOpLabel = "Bets input";
    guarded([this] { LoadBets(race(), files()); });
    files().close(BetsChannel);

    const std::vector<BetRecord> minus = minusBetsFor(race(), 0, post);
    if (race().betCount - 1 + static_cast<int>(minus.size()) > MaxBets) {
        tell(QStringLiteral("Cannot scratch %1: its refunds would take the race past %2 bet records.")
                 .arg(name)
                 .arg(MaxBets),
             QStringLiteral("Horses"));
        return;
    }
    const CurrencyFormat currency = [this](double v) { return session_.currency.formatStd(v); };
    printLines(refundListHead("REFUND BETS ON " + ss(name)));
    printLines(refundLines(race(), post, currency));

    race().fileOpLabel = "Bets Append";
    files().close(BetsChannel);
    files().openAppend(BetsChannel, dataFile(race(), "Bets"));
    ensureBackupChannel(race(), files());
    for (const BetRecord& bet : minus) writeBetRecord(files(), bet);

    tell(name + QStringLiteral("Scratched"), QStringLiteral("Horses"));
    const Row& r = rows_[static_cast<std::size_t>(post - 1)];
    r.pool->setText(QStringLiteral("0"));
    r.number->clear();
    r.horse->clear();

    files().close(WorkChannel);
    race().fileOpLabel = "Horses output";
    files().openOutput(WorkChannel, dataFile(race(), "Horses"));
    for (int i = 0; i < PostCount; ++i) writeHorseRecord(files(), WorkChannel, rowValues(i));
    files().close(WorkChannel);
    files().close(BetsChannel);
    session_.printer.endDoc();
}

} // namespace stridemark
