#pragma once

#include "dialogs.h"
#include "transcript.h"

#include <deque>

namespace stridemark {

// Dialogs answered from a queue, for tests and scenario scripts. Every box is
// written to the transcript as MSG or INPUT; a box that cannot be answered
// marks the transcript failed and is answered Cancel.
class ScriptedDialogs : public Dialogs {
public:
    struct Answer {
        bool ok = true;
        bool withText = false;
        QString text;
    };

    explicit ScriptedDialogs(Transcript& transcript) : transcript_(transcript) {}

    void queue(const Answer& answer) { answers_.push_back(answer); }
    void answerOk() { queue({true, false, {}}); }
    void answerCancel() { queue({false, false, {}}); }
    void answerText(const QString& text) { queue({true, true, text}); }
    bool hasPendingAnswers() const { return !answers_.empty(); }
    void clearAnswers() { answers_.clear(); }

    bool message(const QString& text, const QString& title, Buttons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultAnswer) override;
    bool aborted() const override { return transcript_.failed(); }

private:
    Transcript& transcript_;
    std::deque<Answer> answers_;
};

} // namespace stridemark
