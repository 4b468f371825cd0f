#pragma once

#include "session.h"

#include "core/fileerror.h"

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace stridemark {

class BannerBox;

// The frame every screen shares: blue, full-screen, the banner box at the top,
// the notice text in the footer, and the screen's own controls between them.
class Screen : public QWidget {
    Q_OBJECT
public:
    Screen(Session& session, const QString& name, QWidget* parent = nullptr);

    // The screen's Load: runs when the screen is opened.
    virtual void load() = 0;

protected:
    QWidget* body() const { return body_; }
    BannerBox* banner() const { return banner_; }
    RaceState& race() { return session_.race; }
    FileChannels& files() { return session_.files; }
    Dialogs& dialogs() { return session_.dialogs; }
    Navigator& navigator() { return *session_.navigator; }

    // Banner and notice text, as every Load starts.
    void showBannerAndNotice();

    // The error report: blank, code, blank, description; titled with the
    // operation label; OK only.
    void reportError(const FileError& e);
    // One error boundary for a handler that touches files.
    void guarded(const std::function<void()>& handler);

    bool ask(const QString& text, const QString& title) { return dialogs().ask(text, title); }
    void tell(const QString& text, const QString& title = {}) { dialogs().message(text, title); }

    void printLines(const std::vector<std::string>& lines);
    void backToMenu();

    Session& session_;

private:
    BannerBox* banner_;
    QLabel* notice_;
    QWidget* body_;
};

// Qt text of a std::string and back.
inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

} // namespace stridemark
