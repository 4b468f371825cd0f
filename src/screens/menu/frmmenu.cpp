/*
 * Builds the main menu and carries out the start-up and the actions that concern a whole race or
 * night. The constructor lays out the buttons from one table, and load() finds the data folder,
 * locks it, finishes what the last run left undone and then shows the race's phase. Actions on the
 * race check for a refusal before they commit, ask the operator as well, and refresh the
 * close-betting button and its label from the phase gate afterwards. The rules on what is allowed
 * stay with the race's own objects; this code asks, reports and keeps the steps in order.
 */
#include "frmmenu.h"

#include "screens/payoffs/frmpaywinners.h"

#include "screens/controls.h"

#include "platform/datafolder.h"
#include "platform/qtlineprinter.h"

#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace stridemark {

FrmMenu::FrmMenu(Session& session, QWidget* parent) : Screen(session, QStringLiteral("frmmenu"), parent)
{
    // On this screen the banner can be typed into and takes the focus by click or Tab. Typing
    // alone saves nothing: changeBanner() takes the box's text as its starting answer, and only a
    // confirmed answer is stored.
    banner()->setReadOnly(false);
    banner()->setFocusPolicy(Qt::StrongFocus);
    banner()->setToolTip(
        QStringLiteral("Banner - Click on the banner and change the text if desired - click CHANGE BANNER to save "
                       "the changes and to display the new banner on all screens"));

    auto* grid = new QGridLayout(body());
    grid->setHorizontalSpacing(16);
    // Thirteen rows and the notice fit a 768-line display.
    grid->setVerticalSpacing(6);
    auto* heading = makeLabel(body(), QStringLiteral("lblselect"), QStringLiteral("Make a selection"), colours::Red,
                              QStringLiteral("Click on one of the buttons directly below"));
    setForeColour(heading, colours::White);
    heading->setAlignment(Qt::AlignCenter);
    QFont big = font();
    big.setPointSize(14);
    big.setBold(true);
    heading->setFont(big);
    grid->addWidget(heading, 0, 0);

    // Makes the click action for a row that only opens a screen. The inner function keeps the bare
    // pointer to the name, so pass a string literal, which lives as long as the program; a pointer
    // into a temporary string would dangle by the time of the click.
    auto show = [this](const char* screen) {
        return [this, screen] { navigator().showScreen(QString::fromLatin1(screen)); };
    };
    // One menu line: the button's object name, caption and tooltip, then the same for the label
    // beside it, then what a click does. The object names are more than decoration, since the
    // findChild calls at the end of the constructor look widgets up by them.
    struct Row {
        const char* button;
        const char* caption;
        const char* tooltip;
        const char* label;
        const char* labelText;
        const char* labelTooltip;
        std::function<void()> action;
    };
    // The order here is the order on the screen, so a new action needs only a new row. Labels with
    // empty text get their words later, from load() or, for the close-betting row, from
    // showPhase(). The array is local to the constructor, which is fine because connect() keeps
    // its own copy of each action.
    const Row rows[] = {
        {"cmdinit", "Initialize Files", "Do this before entering information for a new race", "lblinit",
         "START HERE to create a file directory and new files for Bets, Bettors, and Horses and their "
         "backup files -  Also clears selected files ",
         "BE CAREFUL - clears any existing file contents", [this] { initializeFiles(); }},
        {"cmdenterhorses", "Update Horses", "Add, change, scratch horses for this race", "lblhorses", "", "",
         show("frmhorses")},
        {"cmdenterbettors", "Update Bettors", "Add, change, delete bettors for this race", "lblbettors", "", "",
         show("frmbettor")},
        {"cmdbanner", "Change Banner", "Give the event's name for the banner on every screen", "lblbanner",
         "Give your event a name: click CHANGE BANNER and type it (or type it on the banner at the top of the "
         "screen first, then click CHANGE BANNER).",
         "", [this] { changeBanner(); }},
        {"cmdbet", "Place a Bet", "Place a bet on this race", "lblbet", "", "", show("frmaltbet")},
        {"cmdclosebetting", "Close Betting (F10)", "The off: no more bets on this race", "lblclosebetting", "", "",
         [this] { closeOrReopenBetting(); }},
        {"cmdpay", "Pay Winners", "Select winning horses, calculate payoffs, and pay winning bettors", "lblwinners", "",
         "", show("frmpaywinners")},
        {"cmdclearbets", "Clear/Refund All Bets", "BE CAREFUL - clears all bets for this race", "lblclear", "", "",
         [this] { clearAllBets(); }},
        {"cmdbackup", "Use Backup Files",
         "Replace current file with the backup file -use backup if you lose power during a file update", "lblbackup",
         "Selectively replace \"Bets, Horses, and/or Bettors\" files with their backup file - use your "
         "wordprocessor software to compare file contents",
         "", [this] { useBackupFiles(); }},
        {"cmdnextrace", "Next Race", "Keep this race in the night's record and start the next one", "lblnextrace",
         "After the race is run and its winners paid: keep it in the night's record and empty the bets for "
         "the next race - the horses and bettors stay for editing",
         "", [this] { nextRace(); }},
        {"cmdnightreport", "Night Report", "Show and print what every race of the night took, paid and raised",
         "lblnightreport",
         "Show and print every race of the night: money bet, refunded, paid, still owed and raised for the cause", "",
         [this] { nightReport(); }},
        {"cmdsharednight", "Shared Night", "Sell at several desks on one night kept by the hall's server",
         "lblsharednight",
         "Two or more desks on one night: give the address the hall's server printed, or export the shared night "
         "into a folder as files",
         "", [this] { sharedNight(); }},
        {"cmdroomboard", "Room Board", "Open or close the board for the room", "lblroomboard",
         "Show the odds and the results on a projector or second screen for the room - opens and closes "
         "the ROOM BOARD. On one screen, F12 brings the board in front or sends it back",
         "", [this] { navigator().toggleBoard(); }},
        {"cmdexit", "Exit Program", "Sayonara, asta la vista, see ya", "lblexit", "", "", [this] { askAndExit(); }},
    };
    QFont buttonFont = font();
    buttonFont.setPointSize(13);
    buttonFont.setBold(true);
    QFont labelFont = font();
    labelFont.setPointSize(11);
    // Row 0 holds the heading, so the buttons begin at 1. After the loop r is one past the last
    // button; the row stretch set on that empty row takes up the spare height and keeps the
    // buttons together at the top.
    int r = 1;
    for (const Row& row : rows) {
        QPushButton* b = makeButton(body(), QString::fromLatin1(row.button), QString::fromLatin1(row.caption),
                                    QString::fromLatin1(row.tooltip), colours::Green);
        b->setFont(buttonFont);
        b->setMinimumHeight(40);
        b->setMinimumWidth(260);
        // With this as the context object, Qt drops the connection when the menu is destroyed, so
        // an action never runs on a menu that is gone.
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
    // These pointers are found by object name and used later without a null check. Renaming a
    // row's label or button in the table above without changing the name here would leave a null
    // pointer that load() or showPhase() then follows. The widgets belong to the body, not to
    // these members.
    lblhorses_ = body()->findChild<QLabel*>(QStringLiteral("lblhorses"));
    lblbettors_ = body()->findChild<QLabel*>(QStringLiteral("lblbettors"));
    lblbet_ = body()->findChild<QLabel*>(QStringLiteral("lblbet"));
    lblwinners_ = body()->findChild<QLabel*>(QStringLiteral("lblwinners"));
    lblclear_ = body()->findChild<QLabel*>(QStringLiteral("lblclear"));
    lblexit_ = body()->findChild<QLabel*>(QStringLiteral("lblexit"));
    lblclosebetting_ = body()->findChild<QLabel*>(QStringLiteral("lblclosebetting"));
    cmdclosebetting_ = body()->findChild<QPushButton*>(QStringLiteral("cmdclosebetting"));
}

// Makes the close-betting button and its label match the race's phase. Every action that can
// change the phase or the race number calls it when done, because nothing in this code refreshes
// the two by itself.
void FrmMenu::showPhase()
{
    RaceInProgress now;
    try {
        now = race().gate().inProgress();
    } catch (const FileError&) {
        // When the phase cannot be read, the button and label keep the words they had. The caption
        // is only a hint: closeOrReopenBetting() reads the phase again for itself on each click.
        return;
    }
    const QString number = QString::number(now.race.number);
    switch (now.phase) {
    case Phase::Betting:
        cmdclosebetting_->setText(QStringLiteral("Close Betting (F10)"));
        lblclosebetting_->setText(QStringLiteral("Race %1 is taking bets. When the horses are off, close the betting: "
                                                 "no more bets, clears or scratches")
                                      .arg(number));
        break;
    case Phase::Closed:
        cmdclosebetting_->setText(QStringLiteral("Reopen Betting (F10)"));
        lblclosebetting_->setText(QStringLiteral("The betting on race %1 is closed. Reopen it only if the off was a "
                                                 "mistake - after the race, go to PAY WINNERS")
                                      .arg(number));
        break;
    // The button goes back to its closing caption here, though the race is over. A click then asks
    // the gate about CloseBetting, and the gate's answer decides what the operator is told.
    case Phase::Official:
        cmdclosebetting_->setText(QStringLiteral("Close Betting (F10)"));
        lblclosebetting_->setText(
            QStringLiteral("The result of race %1 is official: pay the winners, then NEXT RACE").arg(number));
        break;
    }
}

// F10 does the same as the close-betting button. Both keys return without passing the event on, so
// the base class sees only the keys not handled here.
void FrmMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F10) {
        closeOrReopenBetting();
        return;
    }
    // One key to the pay desk's scanner: the pay screen with its scan box ready.
    if (event->key() == Qt::Key_F8) {
        // The cast gives null when showScreen() returns null or a screen of another type, and then
        // the scan box is simply not made ready.
        if (auto* pay = qobject_cast<FrmPayWinners*>(navigator().showScreen(QStringLiteral("frmpaywinners"))))
            pay->readyToScan();
        return;
    }
    Screen::keyPressEvent(event);
}

// One button serves both ways. The phase is read once at the top, and that single answer picks the
// title, the act checked, the question and the change made, so they cannot disagree even if the
// phase moves while the question is open.
void FrmMenu::closeOrReopenBetting()
{
    guarded([this] {
        const bool closed = race().gate().phase() == Phase::Closed;
        const QString title = closed ? QStringLiteral("Reopen Betting") : QStringLiteral("Close Betting");
        // Asked before the question, so that the operator is not made to confirm something that
        // would be turned down anyway.
        const std::string refused =
            race().gate().refusal(closed ? PhaseGate::Act::ReopenBetting : PhaseGate::Act::CloseBetting);
        if (!refused.empty()) {
            tell(qs(refused), title);
            return;
        }
        const int number = race().gate().raceNumber();
        const QString question =
            closed ? QStringLiteral("Reopen the betting on race %1? Do this only if the off was a mistake.").arg(number)
                   : QStringLiteral("Close the betting on race %1 (the off)? No more bets are taken, cleared or "
                                    "refunded by a scratch; F10 here reopens it if the off was a mistake.")
                         .arg(number);
        if (!ask(question, title)) return;
        // The change can still be refused at this point, after the question was answered, so its
        // own answer is told as well. showPhase() follows in either case, so the caption shows the
        // phase as it now stands.
        const std::string refusal = closed ? race().gate().reopenBetting() : race().gate().closeBetting();
        if (!refusal.empty()) tell(qs(refusal), title);
        showPhase();
    });
}

// Completes a next-race step or a refund that was cut off, and returns true when there was
// something to complete. Callers must then stop: the operator pressed the button for the race as
// it looked before. If the cut-off step had been moving race 3 on to race 4, going straight on
// would offer to close race 4.
bool FrmMenu::finishedInterrupted(const QString& title)
{
    std::vector<std::string> done;
    if (std::string finished = race().night().finishInterrupted(); !finished.empty()) done.push_back(finished);
    for (std::string& refund : race().recovery().finishRefund()) done.push_back(std::move(refund));
    if (done.empty()) return false;
    // Everything is finished before the first message appears, so no message box stands open
    // between two halves of the recovery.
    for (const std::string& text : done) tell(qs(text), title);
    sendFinishedRefundList();
    showPhase();
    return true;
}

// The start-up, in a fixed order: find the data folder, lock it, recover, and only then show
// notices, settle an unpaid turn and show the phase. Two paths end the program early, and each
// must return at once after exitProgram() so that nothing below touches the race's files.
void FrmMenu::load()
{
    // Which store this desk is on: the hall's server, or the desk's own files.
    if (session_.sharedNight)
        if (auto* shared = body()->findChild<QLabel*>(QStringLiteral("lblsharednight")))
            shared->setText(QStringLiteral("This desk sells on the shared night kept by ") +
                            qs(session_.sharedNight->whereKept()) +
                            QStringLiteral(": the bets, results and payments are the server's. Shared Night exports "
                                           "the night into a folder as files"));
    // These labels are created empty by the constructor's table and get their words here. The
    // close-betting label is missing from the list because its words depend on the phase, so
    // showPhase() at the end fills it.
    lblhorses_->setText(
        QStringLiteral("For a new race, enter horses in UPDATE HORSES. You can also CHANGE horse information and "
                       "SCRATCH horses here."));
    lblbettors_->setText(
        QStringLiteral("Then enter all bettor names at UPDATE BETTORS - you can also DELETE bettor names here"));
    lblbet_->setText(
        QStringLiteral("When all horses and bettors are entered you are ready to PLACE A BET on this race"));
    lblwinners_->setText(QStringLiteral(
        "After the race enter winning horses, calculate payoffs, and pay winning bettors at PAY WINNERS - F8 opens "
        "it ready to scan a winner's receipt"));
    lblclear_->setText(
        QStringLiteral("BE CAREFUL - Clears all bets on this race - Prints a list of all bets in the bet file. Should "
                       "also be used to refund all bets"));
    lblexit_->setText(
        QStringLiteral("Click EXIT PROGRAM to leave this program , saving all horses, bettors, and bets"));
    // Runs before Init has been read, so each branch below sets the banner box once more from the
    // table after its readInit() call.
    showBannerAndNotice();
    if (race().shared()) {
        // A desk of a shared night keeps its copies of the night's files in
        // its own folder, never in a folder that holds a night kept on files.
        race().readInit();
        banner()->setText(qs(table().bannerText));
        guarded([this] {
            Race::createFolder(race().defaultFolder());
            race().setDataDir(race().defaultFolder());
            race().writeInit();
        });
    } else if (race().readInit()) {
        // Init was read, so its data folder is used as it stands and no question is asked. The
        // first-run dialogue below is only for a desk whose readInit() gives false.
        banner()->setText(qs(table().bannerText));
    } else {
        banner()->setText(qs(table().bannerText));
        // False means that the operator chose to end the program. Nothing has been written to Init
        // by then, so the next start asks for the folder again.
        if (!firstRunDialogue()) {
            exitProgram();
            return;
        }
        try {
            race().writeInit();
        } catch (const FileError& e) {
            // The race itself is safe; the operator must know that the next
            // start asks for the folder again.
            tell(QStringLiteral("The folder chosen could not be kept in Init (") + qs(errorReportText(e)).trimmed() +
                     QStringLiteral("): the next start asks for the data folder again."),
                 QStringLiteral("Stridemark"));
        }
    }
    // The lock has to come before the recovery, which can write to the race's files. A second copy
    // recovering the same folder could finish a step that the first copy is still in the middle
    // of.
    if (!holdDataFolder(qs(race().dataDir()), QStringLiteral("Stridemark"))) {
        tell(QStringLiteral("Stridemark is already running on the race in ") + qs(race().dataDir()) +
                 QStringLiteral(" (look for its window behind this one, or on the task bar). Two copies would "
                                "overwrite each other's bets and bettors, so this copy ends now."),
             QStringLiteral("Stridemark"));
        exitProgram();
        return;
    }
    // On a shared night the recovery first brings in the card, the roster
    // and the night's record as the other desks left them.
    // A transition cut off by the last run is finished before any file of
    // the race is read, checked or copied into its backup.
    guarded([this] {
        // Each text returned is one thing the recovery has to report, shown in its own message;
        // with nothing to report, the loop shows none.
        for (const std::string& told : race().recovery().recover()) tell(qs(told), QStringLiteral("Stridemark"));
        sendFinishedRefundList();
    });
    showRaceNotices();
    guarded([this] { settleUnpaidTurn(); });
    // Comes last because the recovery above may have finished a move to the next race, and the
    // button and label must show the race as it is after that.
    showPhase();
}

// Returns an empty string both when the operator cancels and when the folder cannot be used. Only
// the second case gets a message, so callers can stop quietly on an empty result.
std::string FrmMenu::askFolder()
{
    const std::optional<QString> chosen =
        dialogs().chooseFolder(QStringLiteral("Choose the folder for the race's files (\"Use this folder\" keeps the "
                                              "one in use; Cancel stops Initialize Files)"),
                               QStringLiteral("Stridemark - Initialize Files"), qs(race().dataDir()));
    if (!chosen) return {};
    const std::string folder = folderFromAnswers(QString(), chosen->trimmed());
    if (folder.empty())
        tell(QStringLiteral("The race's files cannot be kept in \"%1\": nothing was changed.").arg(*chosen),
             QStringLiteral("Initialize"));
    return folder;
}

// Turns an answer into a full path that ends in one slash, or an empty string when it names no
// usable folder. With a home of /home/desk, "races/may" gives "/home/desk/races/may/", while
// "/data//night/" gives "/data/night/". An empty answer and the root "/" are both turned down. The
// home folder is put in front before the path is cleaned, so ".." parts are resolved against it.
std::string FrmMenu::folderFromAnswers(const QString& drive, const QString& directory) const
{
    QString folder = drive + directory;
    if (!folder.startsWith(QLatin1Char('/')) && !folder.isEmpty()) folder = QDir::homePath() + '/' + folder;
    folder = QDir::cleanPath(folder);
    if (folder.isEmpty() || folder == QLatin1String("/") || folder == QLatin1String(".")) return {};
    // cleanPath() drops a trailing slash, so adding one here gives exactly one.
    return ss(folder) + "/";
}

// Repeats the question until a folder has been made and set as the data folder. Returns false only
// when the operator declines the default folder as well, which load() takes as the wish to end the
// program.
bool FrmMenu::firstRunDialogue()
{
    const QString title = QStringLiteral("Stridemark - Data Folder");
    const QString fallback = qs(race().defaultFolder());
    for (;;) {
        // One question, answered with the desktop's folder chooser; the
        // default folder is offered, made first so that the chooser can
        // open on it.
        try {
            Race::createFolder(race().defaultFolder());
        } catch (const FileError&) {
            // The chooser opens where it can; another folder can be chosen.
        }
        const std::optional<QString> chosen = dialogs().chooseFolder(
            QStringLiteral("Choose the folder where the race's files will be stored (\"Use this folder\" takes the "
                           "one shown)"),
            title, fallback);
        // With the dialogs aborted no more answers can come, so the loop must end here or it would
        // go round for ever. True lets load() carry on, with no folder set by this dialogue.
        if (dialogs().aborted()) return true;
        QString answer = chosen.value_or(QString()).trimmed();
        if (!chosen) {
            // Cancel is never an error: the default folder is kept, unless the
            // operator would rather end the program.
            if (!ask(QStringLiteral("No folder was chosen. Keep the race's files in %1?\n\nCancel ends Stridemark.")
                         .arg(fallback),
                     title))
                return dialogs().aborted();
            answer = fallback;
        }
        const std::string folder = folderFromAnswers(QString(), answer);
        try {
            Race::createFolder(folder);
            // Set only after createFolder() has succeeded. When it throws, the old data folder
            // stays in place and the loop asks again.
            race().setDataDir(folder);
            return true;
        } catch (const FileError& e) {
            reportError(e);
            tell(QStringLiteral("No folder can be made there: choose another one, or take the one offered."),
                 QStringLiteral("Menu"));
            if (dialogs().aborted()) return true;
        }
    }
}

void FrmMenu::changeBanner()
{
    // Asked for, with what the banner box holds now (typed there or not):
    // nothing is said to be changed that was not.
    const std::optional<QString> typed = dialogs().input(
        QStringLiteral("The event's name, shown on every screen, receipt and report and on the room's board:"),
        QStringLiteral("Change Banner"), banner()->text().trimmed());
    if (!typed) {
        // Cancel also throws away what was typed in the banner box, so the box never goes on
        // showing a name that was not saved.
        banner()->setText(qs(table().bannerText));
        return;
    }
    const QString wanted = typed->trimmed();
    // Both sides are compared without their outer spaces, so adding a space at the end counts as
    // no change and nothing is written.
    if (wanted.isEmpty() || wanted == qs(table().bannerText).trimmed()) {
        banner()->setText(qs(table().bannerText));
        tell(wanted.isEmpty() ? QStringLiteral("The banner cannot be empty: it is unchanged.")
                              : QStringLiteral("The banner is unchanged."),
             QStringLiteral("Change Banner"));
        return;
    }
    guarded([&] {
        race().changeBanner(ss(wanted));
        // The box and the message take the name back from the table rather than from what was
        // typed, so they show what was really stored.
        banner()->setText(qs(table().bannerText));
        tell(QStringLiteral("Banner changed to \"%1\".").arg(qs(table().bannerText)), QStringLiteral("Change Banner"));
    });
}

// Does one of two jobs. A desk already on a shared night can export it into a folder; a desk on
// its own files can give a server's address and start again there. The return at the end of the
// first part keeps the two apart.
void FrmMenu::sharedNight()
{
    const QString title = QStringLiteral("Shared Night");
    if (session_.sharedNight) {
        // The night's files, for the record or for a single desk to go on from.
        const QString chosen =
            dialogs()
                .chooseFolder(QStringLiteral("This desk sells on the shared night kept by ") +
                                  qs(session_.sharedNight->whereKept()) +
                                  QStringLiteral(". Choose a folder to export the night into as files, or Cancel"),
                              title, qs(race().defaultFolder()))
                .value_or(QString());
        if (chosen.trimmed().isEmpty()) return;
        guarded([&] {
            const std::string folder = folderFromAnswers(QString(), chosen.trimmed());
            const int bets = race().exportNight(folder);
            tell(QStringLiteral("The shared night is in %1 as files (%2 of race %3). A single desk goes on "
                                "from it when started with --data-dir on that folder.")
                     .arg(qs(folder))
                     .arg(counted(bets, QStringLiteral("bet record"), QStringLiteral("bet records")))
                     .arg(race().gate().raceNumber()),
                 title);
        });
        return;
    }
    const QString address =
        dialogs()
            .input(QStringLiteral("Enter the address of the hall's server, as stridemark-server printed it "
                                  "(postgresql://stridemark_desk@HOST:PORT/stridemark). Stridemark starts again on the "
                                  "shared night; the night in this desk's files stays where it is."),
                   title, QString())
            .value_or(QString())
            .trimmed();
    if (address.isEmpty()) return;
    // Both spellings are accepted because PostgreSQL's own connection addresses may begin with
    // either. Only the beginning is checked here; the rest of the address is passed on as typed.
    if (!address.startsWith(QLatin1String("postgresql://")) && !address.startsWith(QLatin1String("postgres://"))) {
        tell(QStringLiteral("That is not the address of a server: it begins with postgresql://"), title);
        return;
    }
    // The restart is a function that the session may or may not carry. Without one, the operator
    // is given the command line to type instead.
    if (!session_.startOnServer) {
        tell(QStringLiteral("Start Stridemark with: stridemark --server ") + address, title);
        return;
    }
    // Checked last before the switch: the unpaid bets belong to the night in this desk's files,
    // and the restart would leave them behind with the bettor still standing at the desk.
    if (race().desk().turnUnpaid()) {
        tell(QStringLiteral("Must pay cashier first"), title);
        return;
    }
    session_.startOnServer(address);
}

// Leaves without asking. load() uses it when the start-up cannot go on; the Exit button goes
// through askAndExit(), which ends here once the operator agrees.
void FrmMenu::exitProgram()
{
    navigator().exitProgram();
}

void FrmMenu::askAndExit()
{
    // Leaving is always possible; it is asked only when money is still to
    // change hands, which the next start would have to sort out.
    QStringList owing;
    // What has been gathered before a file error is kept. If the unpaid turn was noted and reading
    // the winners then fails, the operator is still asked about the turn; if nothing was gathered,
    // the program exits with no question.
    try {
        if (race().desk().turnUnpaid())
            owing << QStringLiteral("A bettor's new bets are not paid for yet (the next start asks about them).");
        // Every race of the night that owes winners, each winner named: a
        // winner of an earlier race is as owed as one of this race.
        std::vector<std::pair<int, std::vector<OwedWinner>>> races;
        for (const LateRace& late : race().settlement().racesOwingWinners())
            if (!late.book.owedWinners.empty()) races.push_back({late.record.race.number, late.book.owedWinners});
        // The current race has no entry in the night's record yet, so its winners come from its
        // own book. It goes in last, which puts it at the end of the list.
        if (const RaceBook book = race().night().currentBook(); !book.owedWinners.empty())
            races.push_back({book.race.number, book.owedWinners});
        // Counts winners, not races: two owed in race 2 and one in race 4 give "3 winners are not
        // paid yet:", followed by one line for each of the two races.
        std::size_t winners = 0;
        for (const auto& [number, owed] : races) winners += owed.size();
        if (winners > 0) {
            owing << (winners == 1 ? QStringLiteral("1 winner is not paid yet:")
                                   : QStringLiteral("%1 winners are not paid yet:").arg(winners));
            for (const auto& [number, owed] : races) {
                QStringList names;
                for (const OwedWinner& w : owed) names << qs(w.name) + QLatin1Char(' ') + session_.money(w.amount);
                owing << QStringLiteral("Race %1: ").arg(number) + names.join(QStringLiteral(", "));
            }
        }
    } catch (const FileError&) {
        // The files are read again at the next start; leaving is not held up.
    }
    if (!owing.isEmpty() &&
        !dialogs().askCancelFirst(owing.join(QLatin1Char('\n')) + QStringLiteral("\n\nExit the program all the same?"),
                                  QStringLiteral("Exit Program")))
        return;
    exitProgram();
}

// Gives the operator the size of what is about to be cleared, before any question is asked. It
// only informs: a folder that holds no race, or one that cannot be read, brings no message and
// stops nothing.
void FrmMenu::tellWhatTheFolderHolds(const QString& title)
{
    NightRecord::FolderContents c;
    try {
        c = race().night().folderContents();
    } catch (const FileError&) {
        return; // the questions and the copy still come; the files speak for themselves
    }
    if (!c.holdsRace()) return;
    tell(QStringLiteral("This data folder holds race %1: %2, %3 and %4 (%5), and %6 in the night's record.\n\n"
                        "Whatever you clear next is copied first into a \"Kept\" folder in the data folder.")
             .arg(c.raceNumber)
             .arg(counted(c.horses, QStringLiteral("horse"), QStringLiteral("horses")))
             .arg(counted(c.bettors, QStringLiteral("bettor"), QStringLiteral("bettors")))
             .arg(counted(c.bets, QStringLiteral("bet record"), QStringLiteral("bet records")))
             .arg(session_.money(c.money))
             .arg(counted(c.recordedRaces, QStringLiteral("race"), QStringLiteral("races"))),
         title);
}

// Plans first, asks, and commits only on OK. Unpaid winners do not block the step by themselves;
// they are listed in the question so that the operator decides knowing about them.
void FrmMenu::nextRace()
{
    const QString title = QStringLiteral("Next Race");
    guarded([&] {
        if (finishedInterrupted(title)) return;
        const NextRacePlan plan = race().night().planNextRace();
        if (!plan.refusal.empty()) {
            tell(plan.refusal, title);
            return;
        }
        // Read before the commit and used for both messages, because the gate's number can move on
        // with the commit. For race 3 the question and the closing message both speak of race 3 as
        // kept and race 4 as next.
        const int number = race().gate().raceNumber();
        QString text = QStringLiteral("Keep race %1 in the night's record and start race %2?\n\nThe bets are emptied "
                                      "(no refund list is printed); the horses and the bettors stay.")
                           .arg(number)
                           .arg(number + 1);
        if (!plan.unpaid.empty()) {
            text += QStringLiteral("\n\nWinners not yet paid:");
            for (const WinnerLine& w : plan.unpaid)
                text += QStringLiteral("\n") + qs(w.name) + QStringLiteral("  ") + session_.money(w.payoff);
        }
        if (!ask(text, title)) return;
        race().night().commitNextRace();
        showPhase();
        tell(
            QStringLiteral("Race %1 is kept in the night's record. Race %2 can take bets.").arg(number).arg(number + 1),
            title);
    });
}

void FrmMenu::nightReport()
{
    const QString title = QStringLiteral("Night Report");
    guarded([&] {
        // What the other desks did up to this moment, not up to the last
        // second's look at the server.
        race().followOtherDesks();
        // The report is built once, and the same lines are shown, printed or saved, so the paper
        // cannot differ from what the operator saw on the screen.
        const Document lines = race().night().nightReport();
        QStringList shown;
        for (const std::string& line : lines) shown << qs(line);
        // Printed, or kept as one PDF: a printout without a printer is a
        // PDF already, so the PDF is offered only when nothing was printed.
        if (ask(shown.join(QLatin1Char('\n')) + QStringLiteral("\n\nPrint the night report?"), title)) {
            printDocument(lines, FileOp::NightReport);
            return;
        }
        if (ask(QStringLiteral("Save the night report as a PDF in the data folder?"), title)) {
            // An empty path is how saveAsPdf() says that it failed; otherwise it is the file's
            // name, which is shown to the operator.
            const QString pdf = QtLinePrinter::saveAsPdf(race().dataDir(), lines);
            tell(pdf.isEmpty() ? QStringLiteral("The PDF could not be saved in the data folder.")
                               : QStringLiteral("The night report was saved as ") + pdf,
                 title);
        }
    });
}

// Answers whether work on the folder may go on, which is not the same as whether a lock is held.
// Only a folder held by another copy gives false. A session without a lock object gives true
// without a word, and a lock that cannot be taken gives true after a warning.
bool FrmMenu::holdDataFolder(const QString& folder, const QString& title)
{
    if (!session_.folderLock) return true;
    switch (session_.folderLock->take(ss(folder))) {
    case FolderLock::Outcome::Held: return true;
    case FolderLock::Outcome::HeldByAnother: return false;
    case FolderLock::Outcome::NoLock: break;
    }
    // The race goes on: the files themselves refuse what cannot be written.
    tell(QStringLiteral("No lock can be taken on the data folder ") + folder + QStringLiteral(": ") +
             qs(session_.folderLock->why()) +
             QStringLiteral(". Stridemark goes on without one, so make sure no other copy of Stridemark, on this or "
                            "another computer, is using this folder."),
         title);
    return true;
}

// The summary at the top is about the folder in use now, before another one can be chosen. The
// clearing questions come after the move, so they are about the files in the chosen folder.
void FrmMenu::initializeFiles()
{
    const QString title = QStringLiteral("Initialize");
    tellWhatTheFolderHolds(title);
    guarded([&] {
        const std::string folder = askFolder();
        if (folder.empty()) return; // cancelled: nothing is changed
        Race::createFolder(folder);
        // The lock is taken before useNewFolder(), so this copy never starts working on a folder
        // that another copy holds.
        if (!holdDataFolder(qs(folder), title)) {
            tell(QStringLiteral("Another copy of Stridemark is running on the race in ") + qs(folder) +
                     QStringLiteral(". Its files are left alone; choose another folder, or end that copy first."),
                 title);
            return;
        }
        race().useNewFolder(folder);
        NightRecord::FilesToClear clear;
        clear.horses = ask(QStringLiteral("Clear and initialize Horse file?"), title);
        clear.bettors = ask(QStringLiteral("Clear and initialize Bettor file?"), title);
        clear.bets = ask(QStringLiteral("Clear and initialize Bets file?"), title);
        // Asked only when the night's record holds at least one race. The count comes from the
        // chosen folder, since the move has already been made.
        if (const int races = race().night().folderContents().recordedRaces; races > 0)
            clear.night = ask(QStringLiteral("Clear the night's record (%1) and start a new night at race 1? "
                                             "Cancel keeps it.")
                                  .arg(counted(races, QStringLiteral("race"), QStringLiteral("races"))),
                              title);
        // The answers are judged together once all of them are in, because whether one file may be
        // cleared can depend on which others are cleared with it. Nothing has been cleared up to
        // this point.
        if (const std::string refused = race().night().initializeRefusal(clear); !refused.empty()) {
            tell(qs(refused), title);
            return;
        }
        race().night().initializeFiles(clear);
        showPhase();
        tell(QStringLiteral("Selected files cleared and initialized"), title);
    });
}

void FrmMenu::useBackupFiles()
{
    const QString title = QStringLiteral("Backup");
    guarded([&] {
        // A shared night keeps no backups at the desk: said once, nothing asked.
        if (race().shared()) {
            // On a shared night the call is made for the text it returns, which is shown as the
            // explanation.
            tell(qs(race().restoreFromBackup(Race::Backup::Horses)), title);
            return;
        }
        if (ask(QStringLiteral("Replace Bets with Betsbackup?"), title)) {
            race().restoreFromBackup(Race::Backup::Bets);
            tell(QStringLiteral("Bet file replaced with Betsbackup file"), title);
        }
        if (ask(QStringLiteral("Replace Horses with Horsesbackup?"), title)) {
            if (const std::string refusal = race().restoreFromBackup(Race::Backup::Horses); !refusal.empty())
                tell(qs(refusal), title);
            else
                tell(QStringLiteral("Horses file replaced with Horsesbackup file"), title);
        }
        if (ask(QStringLiteral("Replace Bettors with Bettorsbackup?"), title)) {
            race().restoreFromBackup(Race::Backup::Bettors);
            tell(QStringLiteral("Bettors file replaced with Bettorsbackup file"), title);
        }
        // Asked only when the result or the payments cannot be paid from and
        // their backups can.
        if (race().settlement().settlementBackupHelps() &&
            ask(QStringLiteral("The Results or Payments file of this race is damaged or missing. Replace Results and "
                               "Payments with their backups?"),
                title)) {
            tell(qs(race().restoreSettlement()), title);
        }
    });
}

// Clears the bets only after three confirmations; Cancel at any of them leaves the bets as they
// are. Work left over from a cut-off run is dealt with before the plan is made, so the plan and
// its refund list are built on settled files.
void FrmMenu::clearAllBets()
{
    if (!ask(QStringLiteral("Clear All Bets?"), QStringLiteral("Bets"))) return;
    guarded([this] {
        if (finishedInterrupted(QStringLiteral("Clear bets"))) return;
        settleLostBets();
        const ClearAllPlan plan = race().night().planClearAll();
        if (!plan.refusal.empty()) {
            tell(qs(plan.refusal), QStringLiteral("Clear bets"));
            return;
        }
        if (plan.alreadyCleared) {
            tell(QStringLiteral("Bets already cleared"), QStringLiteral("Clear bets"));
            return;
        }
        if (!ask(QStringLiteral("Print refunds?"), QStringLiteral("Clear Bets"))) return;
        // The list is printed once the bets are cleared: a list whose clear
        // was cancelled would be taken for refunds that were never made.
        if (!ask(QStringLiteral("Press OK to clear bets "), QStringLiteral("Clear Bets"))) return;
        // The refund list comes from the plan, made while the bets were still there; after the
        // clear it could no longer be drawn up from them. The clearing itself is handed over as a
        // function, so commitRefund() can tie the printing to its outcome.
        commitRefund(plan.document, FileOp::BetsRead, [&] { return race().night().commitClearAll(); });
        showPhase();
    });
}

} // namespace stridemark
