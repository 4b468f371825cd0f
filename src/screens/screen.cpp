/*
 * Builds the common frame of a screen and supplies the working steps that screens build on:
 * resetting their controls, reporting errors, asking about leftover bets and printing. The
 * controls are recorded once they exist; that record feeds both the reset before a reopening and
 * the scaling of fonts, which does nothing until it is filled. Handlers run inside one error
 * boundary, which turns exceptions into messages and can load the screen afresh. Refund printing
 * follows a fixed order of printer opened, records committed, list sent and refund ended, so that
 * money records and paper stay in step.
 */
#include "screen.h"

#include "controls.h"

#include "core/money.h"
#include "platform/qtlineprinter.h"

#include <QAbstractButton>
#include <QResizeEvent>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace stridemark {

Screen::Screen(Session& session, const QString& name, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(name);
    // Without this the widget would not paint the Window colour that the palette is given below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::Blue);
    setPalette(pal);
    setProperty("backColour", colours::Blue);

    banner_ = new BannerBox(this);
    banner_->setObjectName(QStringLiteral("txtbanner"));
    setBackColour(banner_, colours::Cyan);
    setForeColour(banner_, colours::Red);
    QFont bannerFont = banner_->font();
    bannerFont.setPointSizeF(13.5);
    bannerFont.setBold(true);
    bannerFont.setItalic(true);
    banner_->setFont(bannerFont);
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setReadOnly(true);
    // Tab passes over the banner, so keyboard entry goes straight to the screen's own controls.
    banner_->setFocusPolicy(Qt::ClickFocus);

    notice_ = makeLabel(this, QStringLiteral("lblcopyr"), QString());
    notice_->setAlignment(Qt::AlignCenter);

    // Left empty here for the derived screen to lay its controls in. The stretch of 1 below gives
    // it all the spare height, while banner and notice keep theirs.
    body_ = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 4);
    layout->setSpacing(6);
    layout->addWidget(banner_);
    layout->addWidget(body_, 1);
    layout->addWidget(notice_);
}

Screen::~Screen()
{
    // The race belongs to the session and outlives this screen, so it must not keep a pointer to a
    // destroyed listener.
    session_.race.removeListener(this);
}

namespace {

// Other kinds of widget give an empty text, and setTextOf leaves them alone, so the contents of a
// list or combo box are not part of the opening state.
QString textOf(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    return {};
}

void setTextOf(QWidget* w, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
}

} // namespace

// Call this after the screen's controls are built: only children that exist now are recorded, by
// bare pointer, so they must live as long as the record is used.
void Screen::rememberOpeningState()
{
    // A control that is hidden keeps its place: showing or hiding one never
    // moves another under the operator's pointer (PLACE and PAY above all).
    for (QWidget* w : findChildren<QWidget*>()) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // isHidden is recorded rather than isVisible, because before the screen itself is shown every
    // child counts as not visible.
    openingState_.clear();
    for (QWidget* w : findChildren<QWidget*>())
        openingState_.push_back({w, textOf(w), w->isHidden(), w->isEnabled(), w->property("backColour").value<QColor>(),
                                 w->property("foreColour").value<QColor>(), w->font()});
    fitFontsToHeight();
}

namespace {
// The screens are laid out for 768 pixels high; fonts grow with the height
// above that, up to 1.5 times (2160 pixels and more get the same).
constexpr double DesignHeight = 768, LargestFontScale = 1.5;
} // namespace

void Screen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitFontsToHeight();
}

void Screen::fitFontsToHeight()
{
    // A height of 1080 gives 1080 / 768, about 1.41, so a 12 point font becomes about 16.9; 600
    // gives 1 and 2160 is held at 1.5.
    const double scale = std::clamp(height() / DesignHeight, 1.0, LargestFontScale);
    // Resizing sends many events; fonts are set again only when the scale really changes.
    if (scale == fontScale_ || openingState_.empty()) return;
    fontScale_ = scale;
    for (const ControlState& c : openingState_) {
        // Scaling starts from the recorded font, not the current one, so repeated resizes do not
        // multiply up. A font sized in pixels reports a point size of -1 and takes the second
        // branch.
        QFont f = c.font;
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * scale);
        else if (f.pixelSize() > 0)
            f.setPixelSize(static_cast<int>(f.pixelSize() * scale));
        c.control->setFont(f);
    }
}

void Screen::restoreOpeningState()
{
    for (const ControlState& c : openingState_) {
        if (textOf(c.control) != c.text) setTextOf(c.control, c.text);
        if (c.control->isHidden() != c.hidden) c.control->setHidden(c.hidden);
        if (c.control->isEnabled() != c.enabled) c.control->setEnabled(c.enabled);
        if (c.back.isValid()) setBackColour(c.control, c.back);
        if (c.fore.isValid() && c.control->property("foreColour").value<QColor>() != c.fore)
            setForeColour(c.control, c.fore);
        if (c.control->font() != c.font) c.control->setFont(c.font);
    }
    // The fonts are back at their built size, so the scale must say so; with the old value kept,
    // the next call would see no change and leave them small on a tall display.
    fontScale_ = 1;
    fitFontsToHeight();
}

void Screen::showStatus(const QString& text)
{
    // Saved only for the first status line. A second one would otherwise save yellow and black as
    // the notice's own colours.
    if (!noticeColours_) noticeColours_.emplace(backColour(notice_), notice_->property("foreColour").value<QColor>());
    notice_->setText(text);
    setBackColour(notice_, colours::Yellow);
    setForeColour(notice_, colours::Black);
}

void Screen::showBannerAndNotice()
{
    if (noticeColours_) {
        setBackColour(notice_, noticeColours_->first);
        setForeColour(notice_, noticeColours_->second);
        noticeColours_.reset();
    }
    notice_->setText(NoticeText);
    banner_->setText(qs(table().bannerText));
}

void Screen::reportError(const FileError& e)
{
    dialogs().message(qs(errorReportText(e)), QString::fromLatin1(fileOpTitle(e.op)));
}

void Screen::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const RaceOvertaken& e) {
        // Not a failure of this desk: another desk moved the night on first.
        // Nothing was done; the screen shows the night as it is now.
        tell(qs(e.description), QStringLiteral("Another desk"));
        // load can itself run guarded code that is overtaken again; the flag then limits the inner
        // round to its message instead of loading without end.
        if (!catchingUp_) {
            catchingUp_ = true;
            race().followOtherDesks();
            load();
            catchingUp_ = false;
        }
    } catch (const FileError& e) {
        reportError(e);
    }
    showRaceNotices();
}

void Screen::showRaceNotices()
{
    for (const std::string& notice : race().recovery().takeNotices()) tell(notice, QStringLiteral("Data files"));
}

void Screen::settleLostBets()
{
    const std::optional<LostBets> lost = race().recovery().lostBets();
    if (!lost) return;
    // Each arg fills the lowest numbered marker left, so count, money and state go to %1, %2 and
    // %3 although %3 stands first in the text.
    const QString text =
        QStringLiteral("The Bets file is %3, but Betsbackup holds %1 (%2).\n\n"
                       "OK restores Bets from Betsbackup.\n"
                       "Cancel starts this race's bets afresh; the old Betsbackup is kept as Betsbackup.old "
                       "in the data folder.")
            .arg(counted(lost->records, QStringLiteral("bet record"), QStringLiteral("bet records")))
            .arg(qs(formatMoney(lost->money, DollarsPlain)))
            .arg(lost->emptied ? QStringLiteral("empty") : QStringLiteral("missing"));
    const bool restore = ask(text, QStringLiteral("Bets"));
    race().recovery().recoverLostBets(restore);
}

void Screen::settleUnpaidTurn()
{
    const std::optional<UnpaidTurn> turn = race().desk().unpaidTurn();
    if (!turn) return;
    QString text = QStringLiteral("The program stopped before the money for these bets was collected:\n\n") +
                   qs(turn->name) + QStringLiteral("\n");
    for (const std::string& line : turn->lines) text += qs(line) + QStringLiteral("\n");
    text += QStringLiteral("\nPAY CASHIER ") + qs(formatMoney(turn->total, DollarsPlain)) +
            QStringLiteral("\n\nOK when the money has been collected.\nCancel clears these bets instead.");
    // Either answer settles the turn: OK ends it as collected, Cancel clears its bets.
    if (ask(text, QStringLiteral("Unpaid bets")))
        race().desk().endUnpaidTurn();
    else
        race().desk().clearUnpaidTurn();
}

void Screen::printDocument(const Document& lines, FileOp op)
{
    during(op, [&] {
        // If a line or endDoc throws, sent is not reached and the job's destructor discards the
        // unfinished document.
        PrintJob job(session_.printer);
        for (const std::string& line : lines) session_.printer.printLine(line);
        session_.printer.endDoc();
        job.sent();
    });
}

void Screen::sendKeptDocument(const Document& lines)
{
    if (lines.empty()) return;
    try {
        // The document is not begun here; both callers open it first through a PrintJob.
        for (const std::string& line : lines) session_.printer.printLine(line);
        session_.printer.endDoc();
    } catch (const FileError& e) {
        // Drops the lines already handed over, so that they cannot come out in front of the next
        // document.
        session_.printer.discard();
        // The records are written; their refund list must not be lost with the paper.
        const QString pdf = QtLinePrinter::saveAsPdf(race().dataDir(), lines);
        tell(QStringLiteral("The printer failed (%1). The refund list was saved as %2")
                 .arg(qs(errorReportText(e)).trimmed(), pdf),
             QStringLiteral("Print"));
    }
}

void Screen::commitRefund(const Document& document, FileOp printerOp, const std::function<Committed()>& commit)
{
    // An empty document needs no printer, so the refund goes ahead without one. If the commit
    // throws, the job's destructor drops the opened document.
    std::optional<PrintJob> job;
    if (!document.empty()) during(printerOp, [&] { job.emplace(session_.printer); });
    // A commit that throws leaves the refund's intent: the next start (or
    // the next try) finishes the refund, or finds it never began, and
    // prints its list then.
    const Committed done = commit();
    sendKeptDocument(document);
    // Set even when the list went to a PDF, since the failed document has been discarded by then.
    if (job) job->sent();
    endRefund(!done.failure);
    // Thrown last, so a commit that failed part way still gets its list out and its refund marked
    // as not whole before the caller hears of it.
    if (done.failure) throw *done.failure;
}

void Screen::endRefund(bool refundWhole)
{
    try {
        race().recovery().refundListSent(refundWhole);
    } catch (const FileError&) {
        // A read-only folder: the list went out; the next start prints a second copy.
    }
}

// The records are already written, so unlike commitRefund a printer that cannot begin does not
// stop this.
void Screen::sendFinishedRefundList()
{
    const Document list = race().recovery().refundListToSend();
    if (list.empty()) return;
    std::optional<PrintJob> job;
    try {
        job.emplace(session_.printer);
    } catch (const FileError&) {
        // No printer: sendKeptDocument keeps the list as a PDF.
    }
    sendKeptDocument(list);
    if (job) job->sent();
    endRefund();
}

void Screen::backToMenu()
{
    navigator().closeScreen(this);
    navigator().showScreen(QStringLiteral("frmmenu"));
}

} // namespace stridemark
