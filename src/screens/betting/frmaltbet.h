#pragma once

#include "screens/controls.h"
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
    void cardChanged() override;
    void moneyChanged() override;
    // The off shown on its button: the race's number, and whether it is
    // still taking bets.
    void phaseChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void pickBettor();
    void refuseTyping();
    void chooseHorse(int post);
    void choosePosition(int position);
    void addToAmount(const QString& caption);
    void clearComposedBet();
    void placeComposedBet();
    void payForNewBets();
    void clearPriorBet();
    void showSummary();
    // The bettor's receipts of this race printed again (the night's last
    // receipt with nobody picked), numbers and serials unchanged.
    void reprintReceipts();
    void returnToMenu();
    void blinkNextStep();
    // The off: the betting on this race closes (F10).
    void closeBetting();

private:
    double composedAmount() const;
    void refreshHorseCaptions();
    void colourHorseButtons();
    void showBetList();
    void showTotals();
    void endTurn();
    bool refuseWhileUnpaid();
    // True for a line of the bet list below the separator: a bet of this turn.
    bool isBetOfThisTurn(int row);
    // After every action the keyboard goes back to the keyboard path: the
    // bettor box, or this bettor's next bet while the turn is unpaid.
    void takeKeyboardBack();
    void catchUpWithOtherDesks();
    void whitenStepLabels(bool stepOneToo);
    // The keyboard path: a bettor found by typing in the list, then the
    // horse by its saddle number, the position by W, P, S or B, the amount,
    // Enter to place and F9 to pay. Each returns true when it used the key.
    bool findBettorByTyping(QKeyEvent* key);
    bool composeByKeys(QKeyEvent* key);
    bool chooseTypedHorse(bool typingDone);
    // Up or Down: the bet list's line above or below picked, for Delete.
    void pickBetLine(int step);
    // Why the saddle number typed picks no horse: none wears it, or it is scratched.
    QString noHorseWearing(const QString& saddle);
    QString typed_;
    QString hint_;     // why the last key did nothing, shown after what was typed
    bool open_ = true; // the race takes bets (the off not yet)
    void showTyped();
    QLabel* lbltyped_;
    QLabel* lblrace_;

    int selectedPost_ = 0;
    int selectedPosition_ = 0;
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
    QPushButton* cmdclosebetting_;
    std::array<FitTextButton*, PostCount> horseButtons_{};
    QTimer* timer_;
};

} // namespace stridemark
