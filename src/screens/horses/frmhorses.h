#pragma once

#include "screens/screen.h"

#include <array>

class QLabel;
class QLineEdit;

namespace stridemark {

// The race card: 21 posts with pool number, saddle number and name; the
// update to Horses and Horsesbackup, clearing the card, scratching a horse.
class FrmHorses : public Screen {
    Q_OBJECT
public:
    FrmHorses(Session& session, QWidget* parent = nullptr);
    void load() override;
    void cardChanged() override;

private slots:
    void updateHorses();
    void scratchHorse();
    void clearHorses();
    void returnToMenu();

private:
    struct Row {
        QLineEdit* post;
        QLineEdit* pool;
        QLineEdit* number;
        QLineEdit* horse;
    };
    // The card as the boxes show it, post 1 first.
    std::vector<HorseRow> cardOnScreen() const;
    void showRow(int i, const HorseRow& h);
    void colourRow(int i);
    void scratch();

    std::array<Row, PostCount> rows_{};
    QLabel* lblpoolinfo_;
};

} // namespace stridemark
