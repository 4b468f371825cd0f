#pragma once

#include "screens/screen.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace stridemark {

// The teller window: pick the bettor, compose a bet from a horse, a position
// and an amount, place it, take the money, and serve the next bettor.
class FrmAltBet : public Screen {
    Q_OBJECT
public:
    FrmAltBet(Session& session, QWidget* parent = nullptr);
    void load() override;

    void cbobettor_Click();
    void cbobettor_KeyPress(int key);
    void cmdhorse_Click(int post);
    void cmdposition_Click(int position);
    void cmdamount_Click(const QString& caption);
    void cmdclrpos_Click();
    void cmddone_Click();
    void cmdpay_Click();
    void cmdclear_Click();
    void cmdsummary_Click();
    void Command1_Click();
    void Timer1_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double composedAmount() const;
    void refreshHorseCaptions();
    void colourHorseButtons();
    void readHorses();
    void readBettors();
    bool placeRecord(const BetRecord& bet);
    void addBetLine(const BetRecord& bet, const std::string& horseNumber);
    void showTotals();
    void endTurn();
    bool refuseWhileUnpaid();
    void whitenStepLabels(bool stepOneToo);
    void clearPriorBet();

    QLabel* lblone_;
    QLineEdit* lbltwo_;
    QLineEdit* lblthree_;
    QLineEdit* lblfour_;
    QComboBox* cbobettor_;
    QLineEdit* txthorse_;
    QLineEdit* txtwps_;
    QLineEdit* txtamount_;
    QLineEdit* txtbettor_;
    QLineEdit* txttotalprior_;
    QLineEdit* txttotal_;
    QListWidget* lstbetsprior_;
    QPushButton* cmddone_;
    QPushButton* cmdpay_;
    std::array<QPushButton*, PostCount> horseButtons_{};
    QTimer* timer_;
};

} // namespace stridemark
