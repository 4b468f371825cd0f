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

    void txtbettorname_KeyPress(int key);
    void cbobettornames_KeyPress(int key);
    void cmddelete_Click();
    void cmdclearbettors_Click();
    void cmdreturn_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addSorted(const QString& name);
    void addBettor();
    void deleteBettor(const QString& name);
    void writeRoster(const char* file, const char* label);

    QLineEdit* txtbettorname_;
    QComboBox* cbobettornames_;
    QLabel* lblenter_;
    QLabel* lblcombo_;
};

} // namespace stridemark
