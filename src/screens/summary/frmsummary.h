#pragma once

#include "screens/screen.h"

#include <array>

class QLineEdit;

class QLabel;

namespace stridemark {

// The money on every horse by position, its total and odds, and the race
// totals; shown over the betting screen and closed back to it.
class FrmSummary : public Screen {
    Q_OBJECT
public:
    FrmSummary(Session& session, QWidget* parent = nullptr);
    void load() override;
    void moneyChanged() override;

private slots:
    void returnToBets();

private:
    void showMoney();
    enum Column { Number, Horse, WinMoney, PlaceMoney, ShowMoney, TotalMoney, Odds, ColumnCount };
    std::array<std::array<QLineEdit*, ColumnCount>, PostCount> cells_{};
    std::array<QLineEdit*, 4> totals_{};
    QLabel* lbltotals_ = nullptr;
};

} // namespace stridemark
