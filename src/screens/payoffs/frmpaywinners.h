#pragma once

#include "screens/screen.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace stridemark {

// The settlement of the race: the first three horses and the house
// percentage, the payoffs per 1.00, the winners list and report, and paying
// each winner.
class FrmPayWinners : public Screen {
    Q_OBJECT
public:
    FrmPayWinners(Session& session, QWidget* parent = nullptr);
    void load() override;

private slots:
    void enterWinner() { enterFinisher(0); }
    void enterPlace() { enterFinisher(1); }
    void enterShow() { enterFinisher(2); }
    void calculatePayoff();
    void payWinner();
    void returnToMenu();
    // An earlier race of the night picked: its winners still owed.
    void pickRace(int index);

private:
    void enterFinisher(int place);
    void showPayingLayout();
    void listAndPrintWinners(bool offerReport);
    // The payoff from the finishers and house percentage on the screen;
    // offerReport asks whether to print the winners report.
    void calculate(bool offerReport);
    // evenUnpaid: the official result comes back although nobody was paid on it.
    void bringBackPaidResult(bool evenUnpaid = false);
    void listRacesOwing();
    void payLateWinner(const QString& name);
    void showPayment(const WinnerPayment& pay, const QString& name, double paidTotal);

    // The races of the night's record with winners owed, as cborace lists
    // them after this race; the one picked, when one is.
    std::vector<LateRace> lateRaces_;
    std::optional<LateRace> lateRace_;
    QComboBox* cborace_;
    std::array<QPlainTextEdit*, 3> finisherBoxes_{};
    std::array<QLineEdit*, 6> rateBoxes_{};
    std::array<QLineEdit*, 3> rowTotals_{};
    std::array<QPushButton*, 3> enterButtons_{};
    QListWidget* lstwinners_;
    QLabel* lbllist_;
    QLabel* lbltotal_;
    QLabel* lblpaywinner_;
    QLabel* lblinstructions_;
    QLineEdit* txtbet_;
    QLineEdit* txtpaid_;
    QLineEdit* txthousepct_;
    QLineEdit* txthousetot_;
    QLabel* lblperdollar_ = nullptr;
    QLineEdit* txtwinnername_;
    QLineEdit* txttotaltotal_;
    QPushButton* cmdpayoff_;
    QPushButton* cmdpay_;
};

} // namespace stridemark
