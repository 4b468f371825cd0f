#pragma once

#include "screens/screen.h"

class QLabel;
class QPushButton;

namespace stridemark {

// The main menu: start-up, the event banner, the way to every screen, and the
// race administration (new race, backups, clearing all bets, exit).
class FrmMenu : public Screen {
    Q_OBJECT
public:
    FrmMenu(Session& session, QWidget* parent = nullptr);
    void load() override;
    void phaseChanged() override { showPhase(); }

private slots:
    void initializeFiles();
    void changeBanner();
    void clearAllBets();
    void useBackupFiles();
    void exitProgram();
    // Exit Program: asks first when a turn is unpaid or winners are owed.
    void askAndExit();
    void nextRace();
    // Before Initialize Files: what the folder holds, and that a copy is kept.
    void tellWhatTheFolderHolds(const QString& title);
    void nightReport();
    // Starts the desk again on a shared night, or exports the shared night as files.
    void sharedNight();
    // The off, or reopening the betting after a mistaken one.
    void closeOrReopenBetting();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The data folder of a first start: false when the operator chose to end
    // the program instead.
    bool firstRunDialogue();
    // A transition cut off earlier is finished before another one begins;
    // true when one was (the operator is told what was done).
    bool finishedInterrupted(const QString& title);
    void showPhase();
    // The data folder for Initialize Files, in the first start's chooser with
    // the folder in use offered; empty when the operator cancels.
    std::string askFolder();
    // The data folder held for this program; false when another copy holds it.
    // A folder where no lock can be taken is used all the same, and the
    // operator is told why.
    bool holdDataFolder(const QString& folder, const QString& title);
    // The data folder from the two answers; empty when it cannot be used.
    std::string folderFromAnswers(const QString& drive, const QString& directory) const;

    QLabel* lblhorses_;
    QLabel* lblbettors_;
    QLabel* lblbet_;
    QLabel* lblwinners_;
    QLabel* lblclear_;
    QLabel* lblexit_;
    QLabel* lblclosebetting_;
    QPushButton* cmdclosebetting_;
};

} // namespace stridemark
