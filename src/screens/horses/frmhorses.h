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

    void cmdupdatehorses_Click();
    void cmdscratch_Click();
    void cmdclearhorses_Click();
    void cmdmainmenu_Click();

    // A new race: every row back to its design-time texts and Horses written
    // from them, as the Load's recovery of an empty Horses file does.
    void resetForNewRace();

private:
    struct Row {
        QLineEdit* post;
        QLineEdit* pool;
        QLineEdit* number;
        QLineEdit* horse;
    };
    HorseRow rowValues(int i) const;
    void showRow(int i, const HorseRow& h);
    void colourRow(int i);
    void setDesignTexts(int i);
    // Horses rewritten from the boxes as they stand (the Load's recovery).
    void rewriteHorsesFromBoxes();
    void writeCard(const char* file, const char* label);
    void scratch();

    std::array<Row, PostCount> rows_{};
    QLabel* lblpoolinfo_;
};

} // namespace stridemark
