#include "frmbettor.h"

#include "screens/controls.h"

#include "core/datafiles.h"
#include "core/roster.h"
#include "printing/refundlist.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stridemark {

namespace {
bool typesText(const QKeyEvent* key)
{
    return !key->text().isEmpty() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
           key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Escape;
}
} // namespace

FrmBettor::FrmBettor(Session& session, QWidget* parent)
    : Screen(session, QStringLiteral("frmbettor"), parent)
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
    txtbettorname_->installEventFilter(this);
    left->addWidget(txtbettorname_);
    left->addStretch(1);
    left->addWidget(button("cmdreturn", "MAIN MENU", "Return to main menu", &FrmBettor::cmdreturn_Click));

    auto* middle = new QVBoxLayout;
    middle->addWidget(heading("Label3", "BETTOR LIST"));
    cbobettornames_ = new QComboBox(body());
    cbobettornames_->setObjectName(QStringLiteral("cbobettornames"));
    cbobettornames_->setToolTip(QStringLiteral(
        "Click the down arrow to display a list of all bettors in alphabetical sequence"));
    cbobettornames_->setFont(buttonFont);
    cbobettornames_->setMaxVisibleItems(20);
    cbobettornames_->installEventFilter(this);
    middle->addWidget(cbobettornames_);
    middle->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(heading("Label2", "DELETE A BETTOR"));
    lblcombo_ = makeLabel(body(), QStringLiteral("lblcombo"), QString(), colours::White);
    lblcombo_->setFont(textFont);
    right->addWidget(lblcombo_);
    right->addWidget(button("cmddelete", "DELETE A BETTOR", "Delete selected bettor, returning any bets - ",
                            &FrmBettor::cmddelete_Click));
    right->addWidget(button("cmdclearbettors", "CLEAR ALL BETTORS",
                            "Clear all bettors - must clear all bets first", &FrmBettor::cmdclearbettors_Click));
    right->addStretch(1);

    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
}

void FrmBettor::load()
{
    showBannerAndNotice();
    lblenter_->setText(QStringLiteral(
        "Enter bettor name using capital letters as LASTNAME-FIRSTNAME and press enter.\n\nSeparate "
        "LN-FN with a dash e.g. SMITH-JOHN.\n\nNames are stored in alphabetical sequence."));
    lblcombo_->setText(QStringLiteral(
        "Click down arrow to display bettor list.\n\nUse scroll bar to move through list.\n\nClick on "
        "name to be deleted.\n\nClick 'DELETE A BETTOR' to delete a bettor name.\n\nClick CLEAR ALL "
        "BETTORS to delete all bettors."));
    cbobettornames_->clear();
    race().clearBettorList();
    try {
        files().close(WorkChannel);
        race().fileOpLabel = "Bettors input";
        try {
            files().openInput(WorkChannel, dataFile(race(), "Bettors"));
        } catch (const FileError& e) {
            if (e.code != errc::FileNotFound) throw;
            files().openOutput(WorkChannel, dataFile(race(), "Bettors"));
            files().close(WorkChannel);
            race().fileOpLabel = "Bettors input";
            files().openInput(WorkChannel, dataFile(race(), "Bettors"));
        }
        race().bettorCount = 1;
        while (!files().eof(WorkChannel)) {
            const BettorRow row = readBettorRecord(files(), WorkChannel);
            addSorted(qs(row.name));
            race().bettorList(race().bettorCount) = row;
            ++race().bettorCount;
        }
        files().close(WorkChannel);
    } catch (const FileError& e) {
        reportError(e);
    }
    cbobettornames_->setCurrentIndex(-1);
}

void FrmBettor::addSorted(const QString& name)
{
    int at = 0;
    while (at < cbobettornames_->count() &&
           QString::compare(cbobettornames_->itemText(at), name, Qt::CaseInsensitive) <= 0)
        ++at;
    cbobettornames_->insertItem(at, name);
}

bool FrmBettor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == txtbettorname_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            txtbettorname_KeyPress(13);
            return true;
        }
        if (watched == cbobettornames_ && typesText(key)) {
            cbobettornames_KeyPress(key->key());
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void FrmBettor::txtbettorname_KeyPress(int key)
{
    if (key == 13) addBettor();
}

void FrmBettor::addBettor()
{
    const QString title = QStringLiteral("Bettors");
    const QString name = txtbettorname_->text().trimmed();
    // Bettors are found by name everywhere, so a name must be there and be new.
    if (name.isEmpty()) {
        tell(QStringLiteral("Enter a bettor name first"), title);
        return;
    }
    if (findBettorRow(race(), ss(name)) != 0) {
        tell(name + QStringLiteral(" is already on the roster - enter a different name"), title);
        return;
    }
    const int number = newBettorNumber(race(), bettorNumbersInBetsFile(dataFile(race(), "Bets")));
    if (number == 0) {
        tell(QStringLiteral("The roster is full: it holds %1 bettors, the most it can").arg(MaxBettors), title);
        return;
    }
    race().bettorList(race().bettorCount) = {number, ss(name)};
    ++race().bettorCount;
    addSorted(name);
    cbobettornames_->setCurrentIndex(-1);
    tell(name + QStringLiteral(" added"), title);
    txtbettorname_->clear();
}

void FrmBettor::cbobettornames_KeyPress(int)
{
    tell(QStringLiteral("Must select bettor name from drop down list"), QStringLiteral("Bettor name"));
}

void FrmBettor::cmdclearbettors_Click()
{
    if (fileHoldsRecords(dataFile(race(), "Bets"))) {
        tell(QStringLiteral("Must clear bets first"), QStringLiteral("Clear bettors"));
        return;
    }
    if (!ask(QStringLiteral("Clear All Bettors?"), QStringLiteral("Bettors"))) return;
    cbobettornames_->clear();
    guarded([this] {
        files().close(WorkChannel);
        deleteFile(dataFile(race(), "Bettors"));
        race().clearBettorList();
        race().bettorCount = 1;
        tell(QStringLiteral("Bettor file cleared"), QStringLiteral("Bettors"));
    });
}

void FrmBettor::writeRoster(const char* file, const char* label)
{
    files().close(WorkChannel);
    race().fileOpLabel = label;
    files().openOutput(WorkChannel, dataFile(race(), file));
    for (const BettorRow& row : race().bettorList) {
        if (row.number == DeletedBettor) continue;
        if (row.number == 0) break;
        files().writeRecord(WorkChannel, {Field::numberField(row.number), Field::textField(row.name)});
    }
    files().close(WorkChannel);
}

void FrmBettor::cmdreturn_Click()
{
    try {
        writeRoster("Bettors", "Bettors output");
        writeRoster("Bettorsbackup", "Bettorsbackup output");
    } catch (const FileError& e) {
        reportError(e);
        return;
    }
    backToMenu();
}

void FrmBettor::cmddelete_Click()
{
    const QString name = cbobettornames_->currentText();
    if (name.isEmpty()) {
        tell(QStringLiteral("Select bettor from list first"));
        return;
    }
    if (!ask(QStringLiteral("Delete ") + name, QStringLiteral("Bettors"))) return;
    const int row = findBettorRow(race(), ss(name));
    if (row == 0) {
        tell(QStringLiteral("Bettor name not found"), QStringLiteral("Delete Bettor"));
        return;
    }
    race().currentBettorId = race().bettorList(row).number;
    try {
        deleteBettor(name);
    } catch (const FileError& e) {
        reportError(e);
    }
}

void FrmBettor::deleteBettor(const QString& name)
{
    bool printed = true;
    try {
        LoadBets(race(), files());
    } catch (const FileError& e) {
        RecreateBetsFiles(race(), files(), e);
        if (e.code != errc::FileNotFound) throw;
        // The Bets file was just created empty: the race holds no bets to refund.
        race().clearLedger();
        race().betCount = 1;
        printed = false;
    }
    const std::vector<BetRecord> minus = minusBetsFor(race(), race().currentBettorId, 0);
    if (race().betCount - 1 + static_cast<int>(minus.size()) > MaxBets) {
        tell(QStringLiteral("Cannot delete %1: the refunds would take the race past %2 bet records.")
                 .arg(name)
                 .arg(MaxBets),
             QStringLiteral("Bettors"));
        return;
    }
    if (printed) {
        printLines(refundListHead("REFUND BETS FOR " + ss(name)));
        const double amount = netStake(race(), race().currentBettorId);
        if (amount != 0)
            session_.printer.printLine(
                refundLine(ss(name), amount, [this](double v) { return session_.currency.formatStd(v); }));
    }
    race().fileOpLabel = "Bets Append";
    files().close(BetsChannel);
    files().openAppend(BetsChannel, dataFile(race(), "Bets"));
    ensureBackupChannel(race(), files());
    for (const BetRecord& bet : minus) writeBetRecord(files(), bet);
    files().close(BetsChannel);
    const int row = findBettorRow(race(), ss(name));
    if (row) race().bettorList(row) = {DeletedBettor, ""};
    const int index = cbobettornames_->findText(name);
    if (index >= 0) cbobettornames_->removeItem(index);
    cbobettornames_->setCurrentIndex(-1);
    session_.printer.endDoc();
}

} // namespace stridemark
