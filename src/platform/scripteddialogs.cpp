/*
 * Answers message and input boxes from a queue that the script fills, and writes a box and its
 * answer to the transcript as one line. Each box takes the answer at the front, so answers must be
 * queued in the order the boxes come up. Where a box cannot be answered, its line is added before
 * the transcript is marked failed, because a line added after a failure is dropped.
 */
#include "scripteddialogs.h"

namespace stridemark {

bool ScriptedDialogs::message(const QString& text, const QString& title, Buttons buttons)
{
    const QString shownTitle = title.isEmpty() ? ProgramName : title;
    const QString buttonText = buttons == Buttons::Ok ? QStringLiteral("OK") : QStringLiteral("OK,Cancel");
    const QString head = QStringLiteral("MSG %1 | %2 | %3 -> ").arg(shownTitle, Transcript::escaped(text), buttonText);
    bool ok = true;
    // A box with only OK passes as OK when the queue is empty, but uses up an answer when one is
    // waiting.
    if (!answers_.empty()) {
        const Answer a = answers_.front();
        answers_.pop_front();
        if (a.withText) {
            transcript_.add(head + QStringLiteral("OK"));
            transcript_.fail(QStringLiteral("an answer with a text was queued for a message box"));
            return false;
        }
        ok = a.ok;
    } else if (buttons != Buttons::Ok) {
        transcript_.add(head + QStringLiteral("Cancel"));
        transcript_.fail(QStringLiteral("no answer waiting for an OK/Cancel message box"));
        return false;
    }
    transcript_.add(head + (ok ? QStringLiteral("OK") : QStringLiteral("Cancel")));
    return ok;
}

std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString& title, const QString& defaultAnswer)
{
    const QString head = QStringLiteral("INPUT %1 | %2 | %3 -> ")
                             .arg(title.isEmpty() ? ProgramName : title, Transcript::escaped(prompt),
                                  Transcript::escaped(defaultAnswer));
    if (answers_.empty()) {
        transcript_.add(head + QStringLiteral("CANCEL"));
        transcript_.fail(QStringLiteral("no answer waiting for an input box"));
        return std::nullopt;
    }
    const Answer a = answers_.front();
    answers_.pop_front();
    if (!a.ok) {
        transcript_.add(head + QStringLiteral("CANCEL"));
        return std::nullopt;
    }
    // A plain OK hands back the default answer unchanged.
    const QString answer = a.withText ? a.text : defaultAnswer;
    transcript_.add(head + Transcript::escaped(answer));
    return answer;
}

} // namespace stridemark
