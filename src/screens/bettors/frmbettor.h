#pragma once

#include "screens/screen.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace stridemark {

// The roster of bettors: adding with Enter, the sorted list, deleting one
// bettor with refunds, clearing all, and the save on the way back to the menu.
class FrmBettor : public Screen {
    Q_OBJECT
public:
    FrmBettor(Session& session, QWidget* parent = nullptr);
    void load() override;
    // Closing the window saves the roster as MAIN MENU would.
    void programEnding() override;
    void rosterChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void addBettor();
    void refuseTyping();
    void deleteBettor();
    void clearBettors();
    void saveAndReturn();

private:
    // Saves the roster; a failure is reported with what the files still hold.
    void saveRoster();
    void showRoster();

    QLineEdit* txtbettorname_;
    QComboBox* cbobettornames_;
    QLabel* lblenter_;
    QLabel* lbladded_;
    QLabel* lblcombo_;
};

} // namespace stridemark
