#pragma once

#include "session.h"

#include "core/fileerror.h"

#include <QWidget>

#include <QColor>
#include <QFont>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace stridemark {

class BannerBox;

// The frame every screen shares: blue, full-screen, the banner box at the top,
// the notice text in the footer, and the screen's own controls between them.
// A screen listens to the race while it is open.
class Screen : public QWidget, public RaceListener {
    Q_OBJECT
public:
    // One line in the footer in place of the notice, until the screen opens
    // again (where a printout went when no printer is set up).
    void showStatus(const QString& text);
    Screen(Session& session, const QString& name, QWidget* parent = nullptr);
    ~Screen() override;

    // Runs when the screen is opened.
    virtual void load() = 0;
    // Runs when the program ends (the window closed, or Exit Program) while
    // the screen is open.
    virtual void programEnding() {}

    // The texts, visibility, enabled state, colours and fonts of the controls as built, and
    // putting them back before the screen is opened again.
    void rememberOpeningState();
    void restoreOpeningState();
    // The controls' fonts grown with the display: as built up to 768 pixels
    // high, larger above it, so text is read at arm's length on a big screen.
    void fitFontsToHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;
    QWidget* body() const { return body_; }
    BannerBox* banner() const { return banner_; }
    Race& race() { return session_.race; }
    const RaceState& table() const { return session_.race.state(); }
    Dialogs& dialogs() { return session_.dialogs; }
    Navigator& navigator() { return *session_.navigator; }

    // Banner and notice text, as every opening starts.
    void showBannerAndNotice();

    // The error report: blank, code, blank, description; titled from the
    // file step that failed; OK only.
    void reportError(const FileError& e);
    // The one error boundary of a handler; what the race has to tell the
    // operator (a torn record cut off, a damaged file kept) follows it.
    void guarded(const std::function<void()>& handler);
    void showRaceNotices();
    // Before the ledger is read: when Bets is missing and Betsbackup holds
    // bets, the operator chooses to restore Bets or to start afresh.
    void settleLostBets();
    // A turn left unpaid when the program stopped: the operator says whether
    // its money was collected, or its bets are cleared.
    void settleUnpaidTurn();

    bool ask(const QString& text, const QString& title) { return dialogs().ask(text, title); }
    void tell(const QString& text, const QString& title = {}) { dialogs().message(text, title); }
    void tell(const std::string& text, const QString& title = {}) { tell(QString::fromStdString(text), title); }

    // A document sent whole; a printer failure is a failure of op.
    void printDocument(const Document& lines, FileOp op);
    // The document of records already written: printed, or, when the printer
    // fails, kept as a PDF in the data folder with a message saying where.
    void sendKeptDocument(const Document& lines);
    // A refund and its list: the printer is checked before any record is
    // written, the records are committed, then the list is sent (or kept as
    // a PDF when the printer fails); a failure after the first record stands
    // and is reported once the list is safe. printerOp names a printer that
    // cannot begin.
    void commitRefund(const Document& document, FileOp printerOp, const std::function<Committed()>& commit);
    // The list of a refund that a restart (or a retry) finished, sent as
    // above, and the refund ended; nothing when there is none.
    void sendFinishedRefundList();
    void endRefund(bool refundWhole = true);
    void backToMenu();

    Session& session_;

private:
    // A screen being loaded again after another desk moved the night on.
    bool catchingUp_ = false;
    struct ControlState {
        QWidget* control;
        QString text;
        bool hidden;
        bool enabled;
        QColor back;
        QColor fore;
        QFont font;
    };
    std::vector<ControlState> openingState_;
    double fontScale_ = 1;
    BannerBox* banner_;
    QLabel* notice_;
    std::optional<std::pair<QColor, QColor>> noticeColours_; // as they were before a status line
    QWidget* body_;
};

// Opens a document before an operation writes anything, so a printer that
// cannot print stops the operation; a document opened and never sent (the
// operation failed or was cancelled) is dropped unsent.
class PrintJob {
public:
    explicit PrintJob(LinePrinter& printer) : printer_(printer) { printer_.begin(); }
    ~PrintJob()
    {
        if (!sent_) printer_.discard();
    }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    void sent() { sent_ = true; }

private:
    LinePrinter& printer_;
    bool sent_ = false;
};

// Qt text of a std::string and back.
inline QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}
inline std::string ss(const QString& s)
{
    return s.toStdString();
}

} // namespace stridemark
