#pragma once

#include "platform/qtlineprinter.h"
#include "platform/scripteddialogs.h"
#include "platform/transcript.h"
#include "platform/transcriptprinter.h"
#include "screens/mainwindow.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace stridemark {

// Drives the real program the way the operator would, from a scenario script,
// and records what the operator saw or got on paper.
class ScenarioRunner {
public:
    // With a server, the desk sells on the shared night kept there (a
    // FileError when it cannot be reached).
    ScenarioRunner(const QString& dataDir, Transcript::Sink sink, const QString& server = QString());
    ~ScenarioRunner();

    // Runs the script; 0 when it ran to its end, 2 after an ERROR line.
    int run(const QStringList& script);
    // Runs one line; false after an ERROR line.
    bool runLine(const QString& line);
    // Ends the run as Exit Program does; false when answers are left waiting.
    bool finish();

    Session& session() { return *session_; }
    MainWindow& window();
    Transcript& transcript() { return transcript_; }
    TranscriptPrinter& printer() { return printer_; }

private:
    // Printing goes to the transcript; with STRIDEMARK_PRINTER=system in the
    // environment each line also goes to the system's default printer, for
    // the test of the real printing path.
    class TeePrinter : public LinePrinter {
    public:
        TeePrinter(TranscriptPrinter& transcript, Dialogs& dialogs, QtLinePrinter::FolderSource folder);
        void begin() override;
        void printLine(const std::string& line) override;
        void endDoc() override;
        void discard() override;

    private:
        TranscriptPrinter& transcript_;
        std::unique_ptr<QtLinePrinter> system_;
    };

    void ensureStarted();
    QObject* control(const QString& name, QString& why) const;
    bool execute(const QString& command, const QString& rest, QString& why);

    Transcript transcript_;
    ScriptedDialogs dialogs_;
    TranscriptPrinter printer_;
    TeePrinter tee_;
    FolderLock folderLock_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<MainWindow> window_;
    bool started_ = false;
    bool ended_ = false;
    bool errored_ = false;
};

} // namespace stridemark
