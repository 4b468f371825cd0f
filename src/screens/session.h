#pragma once

#include "platform/currency.h"
#include "platform/dialogs.h"
#include "platform/folderlock.h"
#include "platform/lineprinter.h"
#include "desk/race.h"

#include <QString>

#include <functional>

namespace stridemark {

class Screen;

// How screens open, close and end the program.
class Navigator {
public:
    virtual ~Navigator() = default;
    // Brings the screen to the front, loading it first unless it is loaded.
    virtual Screen* showScreen(const QString& name) = 0;
    // Removes and destroys the screen; the one behind it is in front again.
    virtual void closeScreen(Screen* screen) = 0;
    virtual Screen* frontScreen() const = 0;
    // Every channel closed, and the program ends.
    virtual void exitProgram() = 0;
    // Opens the room's board, or closes it when it is open.
    virtual void toggleBoard() = 0;
};

// What the screens share for the whole run: the race, and the desktop's
// dialogs, printer and currency format.
struct Session {
    // With a shared night the race's money is kept in the database of the
    // hall's server, which this desk shares with the others.
    Session(Dialogs& d, LinePrinter& p, Currency c, const QString& defaultFolder,
            std::unique_ptr<NightStore> night = nullptr)
        : sharedNight(night ? night->presence() : nullptr),
          race(
              defaultFolder.toStdString(), [this](double v) { return currency.formatStd(v); }, std::move(night)),
          dialogs(d), printer(p), currency(std::move(c))
    {
    }

    // The desk's presence on the shared night (its store is the race's);
    // none on the single desk.
    DeskPresence* sharedNight = nullptr;
    Race race;
    Dialogs& dialogs;
    LinePrinter& printer;
    Currency currency;
    bool timersRun = true; // scripted runs tick the blink timer by hand
    Navigator* navigator = nullptr;
    // Starts the program again on the shared night at that address (the
    // program's own start does it; scripted runs have none).
    std::function<void(const QString& address)> startOnServer;
    // One program per data folder; none in tests that hold no lock.
    FolderLock* folderLock = nullptr;

    // Money on the screens: the regional currency format.
    QString money(double amount) const { return currency.format(amount); }
};

inline const QString NoticeText =
    QStringLiteral("Stridemark 1.0 - race night betting for fund-raising events. Free to use and share.");

} // namespace stridemark
