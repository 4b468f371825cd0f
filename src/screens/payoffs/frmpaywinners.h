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
    // The keyboard to the scan box, for the pay desk's scanner.
    void readyToScan();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void enterWinner() { enterFinisher(0); }
    void enterPlace() { enterFinisher(1); }
    void enterShow() { enterFinisher(2); }
    void calculatePayoff();
    void payWinner();
    // Back to entering the finishers of an official result nobody has been
    // paid on yet; refused once a winner is paid.
    void changeResult();
    // The winner picked in the list, with their money, before anything is paid.
    void previewWinner();
    void returnToMenu();
    // An earlier race of the night picked: its winners still owed.
    void pickRace(int index);
    // Enter in the scan box: the receipt looked up, or (Enter again on the
    // receipt shown, nothing typed since) its winner paid.
    void scanEntered();

private:
    void enterFinisher(int place);
    void showPayingLayout();
    // The entry of the result: the enter buttons, the horses' instructions.
    void showEntryLayout();
    void listAndPrintWinners(bool offerReport);
    // The payoff from the finishers and house percentage on the screen;
    // offerReport asks whether to print the winners report.
    void calculate(bool offerReport);
    // The official result kept for this race comes back as it was calculated.
    void bringBackResult();
    void listRacesOwing();
    void listRacesOwing(const std::vector<RecordedRace>& record);
    void payLateWinner(const QString& name);
    void showPayment(const WinnerPayment& pay, const QString& name, double paidTotal);
    // The winner's money in the grid and the PAY WINNER line; paid or still to pay.
    void showWinnerMoney(const WinnerPayment& pay, const QString& name, bool paid);
    // What the winner of that name is owed on the race shown, this one or a late one.
    std::optional<WinnerPayment> paymentDueTo(const QString& name);
    void showScan(const QString& text, bool good);
    void payScanned();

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
    QPushButton* cmdchangeresult_;
    QLineEdit* txtscan_;
    QLabel* lblscan_;
    // The receipt last scanned, while it is a winner to pay; Enter pays it
    // while nothing has been typed into the scan box since.
    std::optional<ScannedReceipt> scanned_;
    bool paying_ = false;         // the winners are listed, not the horses
    bool changingResult_ = false; // the form is emptied to enter the result again
};

} // namespace stridemark
