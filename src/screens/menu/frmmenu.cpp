#include "frmmenu.h"

#include "screens/controls.h"
#include "screens/horses/frmhorses.h"

#include "core/datafiles.h"
#include "platform/datafolder.h"
#include "printing/refundlist.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace stridemark {

FrmMenu::FrmMenu(Session& session, QWidget* parent) : Screen(session, QStringLiteral("frmmenu"), parent)
{
    banner()->setReadOnly(false);
    banner()->setFocusPolicy(Qt::StrongFocus);
    banner()->setToolTip(QStringLiteral(
        "Banner - Click on the banner and change the text if desired - click CHANGE BANNER to save "
        "the changes and to display the new banner on all screens"));

    auto* grid = new QGridLayout(body());
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    auto* heading = makeLabel(body(), QStringLiteral("lblselect"), QStringLiteral("Make a selection"),
                              colours::Red, QStringLiteral("Click on one of the buttons directly below"));
    setForeColour(heading, colours::White);
    heading->setAlignment(Qt::AlignCenter);
    QFont big = font();
    big.setPointSize(14);
    big.setBold(true);
    heading->setFont(big);
    grid->addWidget(heading, 0, 0);

    auto show = [this](const char* screen) {
        return [this, screen] { navigator().showScreen(QString::fromLatin1(screen)); };
    };
    struct Row {
        const char* button;
        const char* caption;
        const char* tooltip;
        const char* label;
        const char* labelText;
        const char* labelTooltip;
        std::function<void()> action;
    };
    const Row rows[] = {
        {"cmdinit", "Initialize Files", "Do this before entering information for a new race", "lblinit",
         "START HERE to create a file directory and new files for Bets, Bettors, and Horses and their "
         "backup files -  Also clears selected files ",
         "BE CAREFUL - clears any existing file contents", [this] { cmdinit_Click(); }},
        {"cmdenterhorses", "Update Horses", "Add, change, scratch horses for this race", "lblhorses", "",
         "", show("frmhorses")},
        {"cmdenterbettors", "Update Bettors", "Add, change, delete bettors for this race", "lblbettors", "",
         "", show("frmbettor")},
        {"cmdbanner", "Change Banner", "Save the changed banner and display on all screens", "lblbanner",
         "Give your event a name by clicking on the banner area at the upper right area of the screen. "
         "Key in your event name and click CHANGE BANNER.",
         "", [this] { cmdbanner_Click(); }},
        {"cmdbet", "Place a Bet", "Place a bet on this race", "lblbet", "", "", show("frmaltbet")},
        {"cmdpay", "Pay Winners", "Select winning horses, calculate payoffs, and pay winning bettors",
         "lblwinners", "", "", show("frmpaywinners")},
        {"cmdclearbets", "Clear/Refund All Bets", "BE CAREFUL - clears all bets for this race", "lblclear",
         "", "", [this] { cmdclearbets_Click(); }},
        {"cmdbackup", "Use Backup Files",
         "Replace current file with the backup file -use backup if you lose power during a file update",
         "lblbackup",
         "Selectively replace \"Bets, Horses, and/or Bettors\" files with their backup file - use your "
         "wordprocessor software to compare file contents",
         "", [this] { cmdbackup_Click(); }},
        {"cmdexit", "Exit Program", "Sayonara, asta la vista, see ya", "lblexit", "", "",
         [this] { cmdexit_Click(); }},
    };
    QFont buttonFont = font();
    buttonFont.setPointSize(13);
    buttonFont.setBold(true);
    QFont labelFont = font();
    labelFont.setPointSize(11);
    int r = 1;
    for (const Row& row : rows) {
        QPushButton* b = makeButton(body(), QString::fromLatin1(row.button), QString::fromLatin1(row.caption),
                                    QString::fromLatin1(row.tooltip), colours::Green);
        b->setFont(buttonFont);
        b->setMinimumHeight(44);
        b->setMinimumWidth(260);
        connect(b, &QPushButton::clicked, this, row.action);
        QLabel* l = makeLabel(body(), QString::fromLatin1(row.label), QString::fromLatin1(row.labelText),
                              colours::LightGreen, QString::fromLatin1(row.labelTooltip));
        l->setFont(labelFont);
        grid->addWidget(b, r, 0);
        grid->addWidget(l, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(r, 1);
    lblhorses_ = body()->findChild<QLabel*>(QStringLiteral("lblhorses"));
    lblbettors_ = body()->findChild<QLabel*>(QStringLiteral("lblbettors"));
    lblbet_ = body()->findChild<QLabel*>(QStringLiteral("lblbet"));
    lblwinners_ = body()->findChild<QLabel*>(QStringLiteral("lblwinners"));
    lblclear_ = body()->findChild<QLabel*>(QStringLiteral("lblclear"));
    lblexit_ = body()->findChild<QLabel*>(QStringLiteral("lblexit"));
}

void FrmMenu::load()
{
    lblhorses_->setText(QStringLiteral(
        "For a new race, enter horses in UPDATE HORSES. You can also CHANGE horse information and "
        "SCRATCH horses here."));
    lblbettors_->setText(QStringLiteral(
        "Then enter all bettor names at UPDATE BETTORS - you can also DELETE bettor names here"));
    lblbet_->setText(QStringLiteral(
        "When all horses and bettors are entered you are ready to PLACE A BET on this race"));
    lblwinners_->setText(QStringLiteral(
        "After the race enter winning horses, calculate payoffs, and pay winning bettors at PAY WINNERS"));
    lblclear_->setText(QStringLiteral(
        "BE CAREFUL - Clears all bets on this race - Prints a list of all bets in the bet file. Should "
        "also be used to refund all bets"));
    lblexit_->setText(QStringLiteral(
        "Click EXIT PROGRAM to leave this program , saving all horses, bettors, and bets"));
    showBannerAndNotice();
    fillPoolColours(race());

    files().close(InitChannel);
    race().bannerText = "Stridemark";
    banner()->setText(qs(race().bannerText));
    race().dataDir = ss(session_.defaultDataDir);
    if (readInitFile(race(), files(), race().dataDir + "Init")) {
        if (!race().dataDir.empty() && race().dataDir.back() != '/') race().dataDir += '/';
        banner()->setText(qs(race().bannerText));
    } else {
        firstRunDialogue();
        try {
            writeInit(InitChannel);
        } catch (const FileError&) {
        }
    }
    try {
        files().close(BackupChannel);
        ensureBackupChannel(race(), files());
    } catch (const FileError&) {
        // Reported by the first bet that cannot be written.
    }
}

std::string FrmMenu::askFolder()
{
    // Cancel in an input box counts as an empty answer.
    const FolderAnswers defaults = folderAnswers(session_.defaultDataDir);
    const QString title = QStringLiteral("Stridemark - Initialize Files");
    const QString drive =
        dialogs()
            .input(QStringLiteral("Enter drive number where files will be stored or click OK to use default"),
                   title, defaults.drive)
            .value_or(QString());
    const QString directory =
        dialogs()
            .input(QStringLiteral("Enter directory name where files will be stored or click OK to use default"),
                   title, defaults.directory)
            .value_or(QString());
    return folderFromAnswers(drive, directory);
}

std::string FrmMenu::folderFromAnswers(const QString& drive, const QString& directory) const
{
    QString folder = drive + directory;
    if (!folder.startsWith(QLatin1Char('/')) && !folder.isEmpty()) folder = QDir::homePath() + '/' + folder;
    folder = QDir::cleanPath(folder);
    if (folder.isEmpty() || folder == QLatin1String("/") || folder == QLatin1String(".")) return {};
    return ss(folder) + "/";
}

void FrmMenu::firstRunDialogue()
{
    for (;;) {
        const std::string folder = askFolder();
        if (dialogs().aborted()) return;
        try {
            if (folder.empty()) throwFileError(errc::PathNotFound);
            createDirectory(folder);
            race().dataDir = folder;
            return;
        } catch (const FileError& e) {
            if (e.code == errc::PathFileAccess) {
                race().dataDir = folder;
                return;
            }
            reportError(e);
            tell(QStringLiteral("Make sure drive and directory names are valid-try using default names"),
                 QStringLiteral("Menu"));
            if (dialogs().aborted()) return;
        }
    }
}

void FrmMenu::writeInit(int channel)
{
    writeInitFile(race(), files(), channel, dataFile(race(), "Init"));
    const std::string defaultFolder = ss(session_.defaultDataDir);
    if (race().dataDir == defaultFolder) return;
    try {
        if (!directoryExists(defaultFolder)) createDirectory(defaultFolder);
        writeInitFile(race(), files(), channel, defaultFolder + "Init");
    } catch (const FileError&) {
        // The race is still in its own folder; only the pointer to it is lost.
    }
}

void FrmMenu::cmdbanner_Click()
{
    guarded([this] {
        race().bannerText = ss(banner()->text());
        writeInit(WorkChannel);
        banner()->setText(qs(race().bannerText));
        tell(QStringLiteral("Banner changed"), QStringLiteral("Change Banner"));
    });
}

void FrmMenu::cmdexit_Click() { navigator().exitProgram(); }

void FrmMenu::changeDataDir(const std::string& folder)
{
    race().dataDir = folder;
    // Bets and its backup always belong to the same folder.
    files().close(BetsChannel);
    ensureBackupChannel(race(), files());
}

void FrmMenu::initializeHorses()
{
    files().close(WorkChannel);
    files().openOutput(WorkChannel, dataFile(race(), "Horses"));
    files().close(WorkChannel);
    files().openOutput(WorkChannel, dataFile(race(), "Horsesbackup"));
    files().close(WorkChannel);
    if (auto* horses = qobject_cast<FrmHorses*>(navigator().findScreen(QStringLiteral("frmhorses"))))
        horses->resetForNewRace();
    else
        navigator().loadHidden(QStringLiteral("frmhorses"));
}

void FrmMenu::cmdinit_Click()
{
    const QString title = QStringLiteral("Initialize");
    if (!ask(QStringLiteral("Setup/Change DRIVE and DIRECTORY?"), title)) return;
    guarded([&] {
        const std::string folder = askFolder();
        try {
            if (folder.empty()) throwFileError(errc::PathNotFound);
            createDirectory(folder);
        } catch (const FileError& e) {
            if (e.code != errc::PathFileAccess) throw;
        }
        changeDataDir(folder);

        if (ask(QStringLiteral("Clear and initialize Horse file?"), title)) initializeHorses();
        if (ask(QStringLiteral("Clear and initialize Bettor file?"), title)) {
            files().openOutput(WorkChannel, dataFile(race(), "Bettors"));
            files().close(WorkChannel);
            files().openOutput(WorkChannel, dataFile(race(), "Bettorsbackup"));
            files().close(WorkChannel);
            race().clearBettorList();
            race().bettorCount = 1;
        }
        if (ask(QStringLiteral("Clear and initialize Bets file?"), title)) {
            files().close(BetsChannel);
            files().openOutput(BetsChannel, dataFile(race(), "Bets"));
            files().close(BetsChannel);
            race().clearLedger();
            race().clearHorseTotals();
            files().close(BackupChannel);
            files().openOutput(BackupChannel, dataFile(race(), "Betsbackup"));
            files().close(BackupChannel);
            files().openAppend(BackupChannel, dataFile(race(), "Betsbackup"));
        }
        files().close(InitChannel);
        writeInit(InitChannel);
        tell(QStringLiteral("Selected files cleared and initialized"), title);
    });
}

void FrmMenu::cmdbackup_Click()
{
    const QString title = QStringLiteral("Backup");
    guarded([&] {
        if (ask(QStringLiteral("Replace Bets with Betsbackup?"), title)) {
            files().close(BetsChannel);
            files().close(BackupChannel);
            try {
                copyFile(dataFile(race(), "Betsbackup"), dataFile(race(), "Bets"));
            } catch (const FileError&) {
                // Bets must still reach the backup after a failed copy.
                files().openAppend(BackupChannel, dataFile(race(), "Betsbackup"));
                throw;
            }
            files().openAppend(BackupChannel, dataFile(race(), "Betsbackup"));
            tell(QStringLiteral("Bet file replaced with Betsbackup file"), title);
        }
        if (ask(QStringLiteral("Replace Horses with Horsesbackup?"), title)) {
            files().close(WorkChannel);
            copyFile(dataFile(race(), "Horsesbackup"), dataFile(race(), "Horses"));
            tell(QStringLiteral("Horses file replaced with Horsesbackup file"), title);
            files().close(WorkChannel);
        }
        if (ask(QStringLiteral("Replace Bettors with Bettorsbackup?"), title)) {
            files().close(WorkChannel);
            copyFile(dataFile(race(), "Bettorsbackup"), dataFile(race(), "Bettors"));
            tell(QStringLiteral("Bettors file replaced with Bettorsbackup file"), title);
            files().close(WorkChannel);
        }
    });
}

void FrmMenu::cmdclearbets_Click()
{
    if (!ask(QStringLiteral("Clear All Bets?"), QStringLiteral("Bets"))) return;
    clearAllBets();
}

void FrmMenu::clearAllBets()
{
    bool continued = false;
    bool rosterRead = false;
    for (;;) {
        try {
            if (!rosterRead) {
                rosterRead = true;
                race().clearBettorList();
                files().close(WorkChannel);
                race().fileOpLabel = "Bettors input";
                files().openInput(WorkChannel, dataFile(race(), "Bettors"));
                readBettorsInOrder(race(), files());
                files().close(WorkChannel);
            }
            race().fileOpLabel = "Bets input";
            files().close(BetsChannel);
            files().openInput(BetsChannel, dataFile(race(), "Bets"));
            race().clearHorseTotals();
            double total = 0;
            int row = 1;
            while (!files().eof(BetsChannel)) {
                const BetRecord bet = readBetRecord(files(), BetsChannel);
                race().fileOpLabel = "Bets Input";
                race().betLedger(row++) = bet;
                total += bet.amount;
            }
            // Rows past the file's end would count a longer, restored-over file.
            for (int r = row; r <= MaxBets; ++r) race().betLedger(r) = BetRecord{};
            if (race().betLedger(1).amount == 0) {
                tell(QStringLiteral("Bets already cleared"), QStringLiteral("Clear bets"));
                return;
            }
            files().close(BetsChannel);
            if (!ask(QStringLiteral("Print refunds?"), QStringLiteral("Clear Bets"))) return;
            const CurrencyFormat currency = [this](double v) { return session_.currency.formatStd(v); };
            printLines(refundListHead("REFUND BETS "));
            printLines(refundLines(race(), 0, currency));
            if (!ask(QStringLiteral("Press OK to clear bets "), QStringLiteral("Clear Bets"))) return;
            printLines(refundTotalLines(total, currency));
            session_.printer.endDoc();
            race().clearLedger();
            race().clearHorseTotals();
            files().close(BetsChannel);
            deleteFile(dataFile(race(), "Bets"));
            files().close(BackupChannel);
            deleteFile(dataFile(race(), "Betsbackup"));
            return;
        } catch (const FileError& e) {
            RecreateBetsFiles(race(), files(), e);
            if (e.code == errc::FileNotFound && !continued) {
                continued = true;
                continue;
            }
            reportError(e);
            return;
        }
    }
}

} // namespace stridemark
