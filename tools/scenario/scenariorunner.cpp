/*
 * Drives the real main window from script lines and records what happens in one transcript.
 * runLine cuts a line into a command and its rest, execute finds the control meant and works it
 * through Qt calls, signals or key events, and the dialogs and the printer write to the same
 * transcript. Answers to dialogs are queued on lines before the one that raises the dialog, and
 * the first other command starts the program. A failure may come from the command itself or from
 * something it set off, and both end up in the transcript, which runLine checks after each
 * command. finish comes last, as it looks for unused answers and closes the program.
 */
#include "scenariorunner.h"

#include "platform/serverpassword.h"

#include "stores/server/sharednight.h"
#include "screens/board/frmboard.h"

#include "screens/controls.h"
#include "screens/screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace stridemark {

namespace {

// Lets a one-line script hold text of several lines: a backslash followed by n becomes a line
// break. Other backslashes stay as they are.
QString unescaped(QString text)
{
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

// The first word and the rest of the line after exactly one blank.
std::pair<QString, QString> split(const QString& text)
{
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) return {text, QString()};
    // Further blanks are kept, so typed text may begin with one: "box  A", with two blanks, gives
    // "box" and " A".
    return {text.left(blank), text.mid(blank + 1)};
}

// What "show" reports as the control's text. A list gives its current row only while that row is
// also selected, and a type not named here, such as a timer, gives an empty text.
QString controlText(QObject* o)
{
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(o)) return p->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentText();
    if (auto* l = qobject_cast<QListWidget*>(o)) {
        QListWidgetItem* item = l->currentItem();
        return item && item->isSelected() ? item->text() : QString();
    }
    return QString();
}

// The rows of a list or combo box in order. Other controls give no rows, so "list" checks the type
// itself, to tell them from an empty list.
QStringList listLines(QObject* o)
{
    QStringList lines;
    if (auto* l = qobject_cast<QListWidget*>(o))
        for (int i = 0; i < l->count(); ++i) lines << l->item(i)->text();
    if (auto* c = qobject_cast<QComboBox*>(o))
        for (int i = 0; i < c->count(); ++i) lines << c->itemText(i);
    return lines;
}

// Turns a script's key name into the parts of a QKeyEvent: "Ctrl+F4" gives Key_F4, no text and the
// Control modifier. On false only modifiers has been set; key and text are left as they came.
bool keyFor(const QString& keyName, int& key, QString& text, Qt::KeyboardModifiers& modifiers)
{
    static const std::map<QString, std::pair<int, QString>> named{
        {QStringLiteral("Enter"), {Qt::Key_Return, QStringLiteral("\r")}},
        {QStringLiteral("Backspace"), {Qt::Key_Backspace, QStringLiteral("\b")}},
        {QStringLiteral("Escape"), {Qt::Key_Escape, QStringLiteral("\x1b")}},
        {QStringLiteral("Tab"), {Qt::Key_Tab, QStringLiteral("\t")}},
        {QStringLiteral("Space"), {Qt::Key_Space, QStringLiteral(" ")}},
        {QStringLiteral("Up"), {Qt::Key_Up, QString()}},
        {QStringLiteral("Down"), {Qt::Key_Down, QString()}},
        {QStringLiteral("Left"), {Qt::Key_Left, QString()}},
        {QStringLiteral("Right"), {Qt::Key_Right, QString()}},
        {QStringLiteral("Home"), {Qt::Key_Home, QString()}},
        {QStringLiteral("End"), {Qt::Key_End, QString()}},
        {QStringLiteral("PageUp"), {Qt::Key_PageUp, QString()}},
        {QStringLiteral("PageDown"), {Qt::Key_PageDown, QString()}},
    };
    QString name = keyName;
    modifiers = Qt::NoModifier;
    const std::pair<const char*, Qt::KeyboardModifier> prefixes[] = {
        {"Ctrl+", Qt::ControlModifier}, {"Alt+", Qt::AltModifier}, {"Shift+", Qt::ShiftModifier}};
    // Prefixes may come in any order, so the search starts again after each one taken. The length
    // test leaves at least one character: "Ctrl++" becomes "+" with Control, while "Ctrl+" alone
    // is not cut and ends as an unknown key.
    for (bool more = true; more && name.size() > 1;) {
        more = false;
        for (const auto& [prefix, modifier] : prefixes)
            if (name.startsWith(QLatin1String(prefix)) && name.size() > static_cast<int>(qstrlen(prefix))) {
                modifiers |= modifier;
                name = name.mid(static_cast<int>(qstrlen(prefix)));
                more = true;
            }
    }
    // "F5" gives Key_F1 + 4, which is Key_F5. "F13" falls through and is refused below, and a lone
    // "F" is treated as the letter.
    if (name.size() >= 2 && name.at(0) == QLatin1Char('F')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12) {
            key = Qt::Key_F1 + (n - 1);
            text.clear();
            return true;
        }
    }
    if (const auto it = named.find(name); it != named.end()) {
        key = it->second.first;
        text = it->second.second;
        return true;
    }
    if (name.size() != 1) return false;
    const QChar c = name.at(0);
    // Control and Alt combinations carry no text, so they type nothing. Shift does not change the
    // letter: "Shift+a" sends the text "a", and a capital has to be written as one.
    text = modifiers & (Qt::ControlModifier | Qt::AltModifier) ? QString() : name;
    // Qt's codes for A to Z and for printable ASCII equal the character codes, so "a" gives Key_A
    // and "7" gives Key_7.
    key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
    // A letter outside A to Z, such as "é", has no code by that sum; it is sent as Key_unknown and
    // its text still reaches the control.
    if (c.isLetter() && (c.toUpper().unicode() < 'A' || c.toUpper().unicode() > 'Z')) key = Qt::Key_unknown;
    return true;
}

} // namespace

// The folder callback given to tee_ reads session_, which is filled only in the body, so it must
// not be called before the session exists.
ScenarioRunner::ScenarioRunner(const QString& dataDir, Transcript::Sink sink, const QString& server)
    : transcript_(std::move(sink)), dialogs_(transcript_), printer_(transcript_),
      tee_(printer_, dialogs_, [this] { return session_->race.dataDir(); })
{
    // The currency's locale is fixed, so that amounts do not follow the settings of the machine.
    session_ = std::make_unique<Session>(
        dialogs_, tee_, Currency(QLocale(QLocale::English, QLocale::UnitedStates)), dataDir,
        server.isEmpty() ? nullptr
                         : openSharedNight(server.toStdString(), "scenario", trustedServersPath().toStdString()));
    session_->timersRun = false;
    // Transcripts do not depend on the day they are made.
    session_->race.setClock([] { return std::string("2026-12-15 20:00"); });
    // The receipts' serials the same at every run: a night kept on files is night 424242.
    session_->race.setNightNumbers([] { return 424242; });
    session_->folderLock = &folderLock_;
    // Ending the program only sets a flag here. The runner lives on, execute refuses further
    // commands, and finish knows not to close the window again.
    window_ = std::make_unique<MainWindow>(*session_, [this] { ended_ = true; });
    window_->resize(1366, 768);
}

ScenarioRunner::~ScenarioRunner() = default;

// The transcript gets the printed lines in either case; STRIDEMARK_PRINTER=system adds the real
// printer beside it. Without that, system_ stays null and the folder callback is dropped.
ScenarioRunner::TeePrinter::TeePrinter(TranscriptPrinter& transcript, Dialogs& dialogs,
                                       QtLinePrinter::FolderSource folder)
    : transcript_(transcript)
{
    if (qEnvironmentVariable("STRIDEMARK_PRINTER") == QLatin1String("system"))
        system_ = std::make_unique<QtLinePrinter>(dialogs, std::move(folder));
}

// Here and in the three methods below the transcript comes first, so it has its record even if the
// system printer then throws.
void ScenarioRunner::TeePrinter::begin()
{
    transcript_.begin();
    if (system_) system_->begin();
}

void ScenarioRunner::TeePrinter::discard()
{
    transcript_.discard();
    if (system_) system_->discard();
}

void ScenarioRunner::TeePrinter::printLine(const std::string& line)
{
    transcript_.printLine(line);
    if (system_) system_->printLine(line);
}

void ScenarioRunner::TeePrinter::endDoc()
{
    transcript_.endDoc();
    if (system_) system_->endDoc();
}

// Starts the program if no command has done so yet, so asking for the window is not without
// effect.
MainWindow& ScenarioRunner::window()
{
    ensureStarted();
    return *window_;
}

void ScenarioRunner::ensureStarted()
{
    if (started_) return;
    // Set before start(), so that a call arriving here while the program starts returns instead of
    // starting it twice.
    started_ = true;
    window_->show();
    window_->start();
}

// Finds what a script calls "name", on the screen in front, or "frmname.name", on an open screen
// that need not be in front. Returns null with the reason in why.
QObject* ScenarioRunner::control(const QString& qualified, QString& why) const
{
    QString name = qualified;
    Screen* screen = window_->frontScreen();
    const int dot = qualified.indexOf(QLatin1Char('.'));
    if (dot > 0 && qualified.left(dot) == QLatin1String("frmboard")) {
        FrmBoard* board = window_->board();
        if (!board) {
            why = QStringLiteral("the screen frmboard is not open");
            return nullptr;
        }
        // The board redraws once the handler that changed the race returns.
        QCoreApplication::sendPostedEvents(board, QEvent::MetaCall);
        name = qualified.mid(dot + 1);
        QObject* found = board->findChild<QWidget*>(name);
        if (!found) why = QStringLiteral("no control %1 on frmboard").arg(name);
        return found;
    }
    // A dot counts as a separator only after a word beginning with "frm"; otherwise the whole text
    // is the control's name on the screen in front.
    if (dot > 0 && qualified.startsWith(QLatin1String("frm"))) {
        screen = window_->findScreen(qualified.left(dot));
        name = qualified.mid(dot + 1);
        if (!screen) {
            why = QStringLiteral("the screen %1 is not open").arg(qualified.left(dot));
            return nullptr;
        }
    }
    if (!screen) {
        why = QStringLiteral("no screen is open");
        return nullptr;
    }
    // Widgets are tried first, then timers, which are not widgets. The window itself is asked last
    // and for its direct children only, since a deeper search could return a control of the same
    // name inside another of its children.
    QObject* found = screen->findChild<QWidget*>(name);
    if (!found) found = screen->findChild<QTimer*>(name);
    // The window's own line under every screen (a shared desk's state).
    if (!found) found = window_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    if (!found) why = QStringLiteral("no control %1 on %2").arg(name, screen->objectName());
    return found;
}

// Returns false with the reason in why. True means only that the command was carried out: what it
// set off may still have failed the transcript, which runLine looks at.
bool ScenarioRunner::execute(const QString& command, const QString& rest, QString& why)
{
    // Handled before ensureStarted, so this command does not itself start the program and can
    // queue answers to questions asked during the start. "OK" alone confirms, while "OK 12" hands
    // over the text "12".
    if (command == QLatin1String("answer")) {
        if (rest == QLatin1String("OK"))
            dialogs_.answerOk();
        else if (rest == QLatin1String("Cancel"))
            dialogs_.answerCancel();
        else if (rest.startsWith(QLatin1String("OK ")))
            dialogs_.answerText(unescaped(rest.mid(3)));
        else {
            why = QStringLiteral("unknown answer %1").arg(rest);
            return false;
        }
        return true;
    }
    ensureStarted();
    if (ended_) {
        why = QStringLiteral("the program has ended");
        return false;
    }
    if (command == QLatin1String("screen")) {
        transcript_.add(QStringLiteral("SCREEN ") + window_->frontScreen()->objectName());
        return true;
    }
    auto [name, argument] = split(rest);
    if (name.isEmpty()) {
        why = QStringLiteral("a control name is missing");
        return false;
    }
    QObject* target = nullptr;
    // One word after "key" is the key, two are a control and a key: "key F5" goes to the focus,
    // "key box F5" to box. The blank key is written Space, so it does not upset the split.
    if (command == QLatin1String("key") && argument.isEmpty()) {
        // "key KEY": to whatever control has the keyboard focus on the screen
        // in front, as the operator's keyboard would send it.
        argument = name;
        Screen* front = window_->frontScreen();
        QWidget* focused = front ? front->focusWidget() : nullptr;
        target = focused ? static_cast<QObject*>(focused) : static_cast<QObject*>(front);
        name = target ? target->objectName() : QString();
        if (!target) {
            why = QStringLiteral("no screen is open");
            return false;
        }
    } else {
        target = control(name, why);
    }
    // control() has already put the reason in why.
    if (!target) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    // Visibility is judged within the control's own screen, so one on a screen behind another
    // still counts as visible, while one in a hidden panel does not. Outside any Screen, its
    // top-level window is used. A timer is no widget and counts as hidden.
    const QWidget* screen = widget ? widget->window() : nullptr;
    for (QWidget* p = widget; p; p = p->parentWidget())
        if (qobject_cast<Screen*>(p)) {
            screen = p;
            break;
        }
    const bool visible = widget && widget->isVisibleTo(screen);

    if (command == QLatin1String("click")) {
        auto* button = qobject_cast<QAbstractButton*>(target);
        if (!button) {
            why = QStringLiteral("%1 is not a command button").arg(name);
            return false;
        }
        if (!visible) {
            why = QStringLiteral("%1 is hidden").arg(name);
            return false;
        }
        // The button's handlers run before click() returns, so answers to a dialog they raise must
        // stand on earlier lines. Qt ignores click() on a disabled button, and the script goes on.
        button->click();
    } else if (command == QLatin1String("dblclick")) {
        // Looked up by signature, so any class with a doubleClicked() signal without arguments
        // will do. A list widget's own signal takes an index and does not match.
        if (target->metaObject()->indexOfSignal("doubleClicked()") < 0) {
            why = QStringLiteral("%1 does not take a double click").arg(name);
            return false;
        }
        QMetaObject::invokeMethod(target, "doubleClicked");
    } else if (command == QLatin1String("type")) {
        // The new text replaces the old one. In a line edit this emits textChanged but not
        // textEdited, so a handler of the latter needs "key" lines.
        const QString text = unescaped(argument);
        if (auto* edit = qobject_cast<QLineEdit*>(target); edit && !edit->isReadOnly())
            edit->setText(text);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(target); plain && !plain->isReadOnly())
            plain->setPlainText(text);
        else {
            why = QStringLiteral("%1 is not a text box that can be typed into").arg(name);
            return false;
        }
    } else if (command == QLatin1String("key")) {
        int key = 0;
        QString text;
        Qt::KeyboardModifiers modifiers;
        if (!widget || !keyFor(argument, key, text, modifiers)) {
            why = QStringLiteral("unknown key %1").arg(argument);
            return false;
        }
        // Sent straight to the widget, so it need not have the focus, and handled before the next
        // line runs.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(widget, &release);
    } else if (command == QLatin1String("pick")) {
        const QStringList lines = listLines(target);
        int index = -1;
        bool ok = false;
        // "#2" means the third row, as counting starts at 0. If no number follows the sign, the
        // whole argument is looked up as text, so a row reading "#A" can still be picked; of equal
        // rows the first is taken.
        if (argument.startsWith(QLatin1Char('#'))) index = argument.mid(1).toInt(&ok);
        if (!ok) index = lines.indexOf(argument);
        if (index < 0 || index >= lines.size()) {
            why = QStringLiteral("%1 holds no line %2").arg(name, argument);
            return false;
        }
        if (auto* combo = qobject_cast<QComboBox*>(target)) {
            // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is
            // emitted by hand. The same holds for itemClicked below.
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        } else if (auto* list = qobject_cast<QListWidget*>(target)) {
            list->setCurrentRow(index);
            emit list->itemClicked(list->item(index));
        } else {
            why = QStringLiteral("%1 is not a list").arg(name);
            return false;
        }
    } else if (command == QLatin1String("tick")) {
        auto* timer = qobject_cast<QTimer*>(target);
        if (!timer) {
            why = QStringLiteral("%1 is not a timer").arg(name);
            return false;
        }
        // Emits timeout directly, so the timer's handlers run now, whether or not it is active and
        // without waiting for its interval.
        QMetaObject::invokeMethod(timer, "timeout");
    } else if (command == QLatin1String("show")) {
        // The four values go into one arg() call, which fills the places together: a control whose
        // text holds "%3" is shown as it is and not filled in by a later value.
        transcript_.add(QStringLiteral("SHOW %1 | %2 | %3 | %4")
                            .arg(name, Transcript::escaped(controlText(target)),
                                 visible ? QStringLiteral("visible") : QStringLiteral("hidden"),
                                 widget ? backColour(widget).name(QColor::HexRgb).toUpper() : QString()));
    } else if (command == QLatin1String("list")) {
        if (!qobject_cast<QListWidget*>(target) && !qobject_cast<QComboBox*>(target)) {
            why = QStringLiteral("%1 is not a list").arg(name);
            return false;
        }
        for (const QString& line : listLines(target))
            transcript_.add(QStringLiteral("ITEM %1 | %2").arg(name, Transcript::escaped(line)));
    } else {
        why = QStringLiteral("unknown command %1").arg(command);
        return false;
    }
    return true;
}

bool ScenarioRunner::runLine(const QString& rawLine)
{
    QString line = rawLine;
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // Blanks at the start are not removed, so commands and the comment sign have to stand in the
    // first column.
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) return true;
    const auto [command, rest] = split(line);
    QString why;
    const bool done = execute(command, rest, why);
    // Qt would delete these objects from its event loop, which does not run between lines. Left
    // alone, a control already given up could still be found by name on the next line.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!done) {
        transcript_.fail(why);
    }
    // Asked even when the command succeeded, because a dialog or printout it set off writes to the
    // same transcript and may have failed it.
    if (transcript_.failed()) {
        errored_ = true;
        return false;
    }
    return true;
}

// A script without commands still starts the program here. Waiting answers are checked before
// exitProgram, so one meant for a question asked on leaving counts as left over.
bool ScenarioRunner::finish()
{
    ensureStarted();
    if (dialogs_.hasPendingAnswers()) transcript_.fail(QStringLiteral("an answer is still waiting"));
    if (!ended_) window_->exitProgram();
    return !transcript_.failed();
}

// Plays a whole script and gives 0 or 2, like the tool's exit codes. It stops at the first failed
// line without calling finish, so the program is not closed in that case.
int ScenarioRunner::run(const QStringList& script)
{
    for (const QString& line : script)
        if (!runLine(line)) return 2;
    return finish() ? 0 : 2;
}

} // namespace stridemark
