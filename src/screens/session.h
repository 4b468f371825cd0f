#pragma once

#include "core/filechannels.h"
#include "core/racestate.h"
#include "payoffs/payoffcalculation.h"
#include "platform/currency.h"
#include "platform/dialogs.h"
#include "platform/lineprinter.h"

#include <QString>

#include <vector>

class QWidget;

namespace stridemark {

// The betting screen's own state; it lives for the whole run, and opening the
// screen resets only the bet slip.
struct BettingState {
    // Row r is the record of line r of the bet list (row 0 unused); the
    // separator line's row is zeros. It grows with the list, with no fixed limit.
    std::vector<BetRecord> betSlip{BetRecord{}};
    int slipNextRow = 1;
    int selectedPost = 0;
    int selectedPosition = 0;
    double newBetsTotal = 0;
    double priorBetsTotal = 0;

    void clearSlip()
    {
        betSlip.assign(1, BetRecord{});
        slipNextRow = 1;
    }
};

// The results screen's working state.
struct ResultsState {
    int winPost = 0, placePost = 0, showPost = 0;
    PayoffResult payoff;
};

class Screen;

// How screens open, close and end the program.
class Navigator {
public:
    virtual ~Navigator() = default;
    // Brings the screen to the front, loading it first unless it is loaded.
    virtual Screen* showScreen(const QString& name) = 0;
    // Loads the screen behind the menu without showing it.
    virtual Screen* loadHidden(const QString& name) = 0;
    // Removes and destroys the screen; the one behind it is in front again.
    virtual void closeScreen(Screen* screen) = 0;
    virtual Screen* findScreen(const QString& name) const = 0;
    virtual Screen* frontScreen() const = 0;
    // Every channel closed, and the program ends.
    virtual void exitProgram() = 0;
};

struct Session {
    Session(Dialogs& d, LinePrinter& p, Currency c, QString defaultFolder)
        : dialogs(d), printer(p), currency(std::move(c)), defaultDataDir(std::move(defaultFolder))
    {
    }

    RaceState race;
    FileChannels files;
    BettingState betting;
    ResultsState results;
    Dialogs& dialogs;
    LinePrinter& printer;
    Currency currency;
    QString defaultDataDir; // where Init is looked for at start-up, ends with '/'
    bool timersRun = true;  // scripted runs tick the blink timer by hand
    Navigator* navigator = nullptr;

    QString money(double amount) const { return currency.format(amount); }
};

inline const QString NoticeText =
    QStringLiteral("Stridemark 1.0 - race night betting for fund-raising events. Free to use and share.");

} // namespace stridemark
