#pragma once

#include <QString>

#include <optional>

namespace stridemark {

inline const QString ProgramName = QStringLiteral("Stridemark");

// The modal boxes of the program. A message box with an empty title shows the
// program's name.
class Dialogs {
public:
    // OkCancelNo: OK and Cancel with Cancel the default (Enter does not go
    // ahead), for a question whose OK cannot be taken back.
    enum class Buttons { Ok, OkCancel, OkCancelNo };

    virtual ~Dialogs() = default;
    // True for OK.
    virtual bool message(const QString& text, const QString& title, Buttons buttons = Buttons::Ok) = 0;
    // The text answered with OK, or nothing for Cancel.
    virtual std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultAnswer) = 0;

    bool ask(const QString& text, const QString& title) { return message(text, title, Buttons::OkCancel); }
    bool askCancelFirst(const QString& text, const QString& title) { return message(text, title, Buttons::OkCancelNo); }
    // A folder chosen with the desktop's folder chooser, starting at
    // defaultFolder; nothing for Cancel. A scripted run answers it as an
    // input box whose default is that folder.
    virtual std::optional<QString> chooseFolder(const QString& prompt, const QString& title,
                                                const QString& defaultFolder)
    {
        return input(prompt, title, defaultFolder);
    }
    // True once a scripted run can no longer answer; loops that repeat a
    // question until it is answered well stop then.
    virtual bool aborted() const { return false; }
};

} // namespace stridemark
