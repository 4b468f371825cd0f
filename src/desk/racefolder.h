#pragma once

#include "night/raceidentity.h"
#include "racelistener.h"
#include "night/receiptbook.h"
#include "listkeeper.h"

#include "core/datafiles.h"
#include "core/filechannels.h"
#include "core/fileerror.h"
#include "core/racestate.h"
#include "printing/printzones.h"

#include <functional>
#include <string>
#include <vector>

namespace stridemark {

// Lines of a printed document, composed whole before anything is sent.
using Document = std::vector<std::string>;

// The one owner of the race's files: the data folder, the file channels
// through which every file step goes, the tables read from the files, and
// who listens when they change. The parts of the race (the card, the roster,
// the ledger, the betting desk, the settlement, the night's record) share it.
class RaceFolder {
public:
    RaceFolder(std::string defaultFolder, CurrencyFormat currency);

    RaceState state;
    FileChannels files;
    const std::string defaultFolder;
    const CurrencyFormat currency;
    // The race whose bets the ledger holds, as the screens show it: bets and
    // refunds made from the ledger are for this race.
    RaceIdentity ledgerRace;
    // What the race has to tell the operator since last asked.
    std::vector<std::string> notices;
    // Why no bet can be written while Bets cannot be read whole (set when
    // the ledger is read, cleared when it reads whole or is replaced).
    std::string betsUnreadable;

    RaceFolder(const RaceFolder&) = delete;
    RaceFolder& operator=(const RaceFolder&) = delete;

    // The data file of that bare name in the race's data folder.
    std::string file(const char* name) const { return state.dataDir + name; }
    std::string file(const std::string& name) const { return state.dataDir + name; }

    // The date and time written on receipts and payments: the computer's
    // clock, or a fixed one for scripted runs.
    using Clock = std::function<std::string()>;
    static std::string localTime();
    void setClock(Clock clock) { clock_ = std::move(clock); }
    std::string now() const { return clock_(); }
    // The night's number on the receipts' serials, drawn at the night's
    // first receipt: at random, or a fixed one for scripted runs.
    using NightNumbers = std::function<int()>;
    void setNightNumbers(NightNumbers numbers) { nightNumbers_ = std::move(numbers); }
    int drawNightNumber() const { return nightNumbers_(); }

    // Where the card, the roster and the scratches are kept (the store's).
    ListKeeper* lists = nullptr;
    // A change of the lists with whatever else the change keeps: on a
    // shared night one transaction under the lock of the desks' changes,
    // told which lists another desk changed since this desk read them; on
    // the single desk it simply runs. Inside another such change it is part
    // of that one.
    void sharing(const std::function<void(const ListsMoved& moved)>& change) { lists->changeLists(change); }

    void addListener(RaceListener* listener);
    void removeListener(RaceListener* listener);
    void notify(void (RaceListener::*change)());

    // Writes the file beside the old one and renames it over it: the old file
    // stays whole when any step fails.
    void rewriteFile(const char* name, FileOp op, const std::vector<std::vector<Field>>& records);
    // Init in the data folder, and the same record in the default folder when
    // they differ, so that the next start finds the race where it was left;
    // written on the channel given (Init's own, or the one of the banner).
    void writeInit(int channel = InitChannel);
    // A file that could not be read whole is kept beside it as NAME.damaged.
    void keepDamaged(const char* name, FileOp op);
    // A file that cannot be trusted is moved aside as NAME.damaged (NAME.damaged2,
    // ... when that is taken), so that nothing reads it again and nothing of
    // it is lost; returns the name it has now. Throws when it cannot be moved.
    std::string keepAside(const char* name, const char* suffix = ".damaged");

    // Tests stop an operation at a named file step (a kill, a full disk):
    // the hook runs before each step of the night's transitions and of the
    // settlement, and may throw.
    using StepHook = std::function<void(const std::string& step)>;
    void setStepHook(StepHook hook) { stepHook_ = std::move(hook); }
    void passStep(const std::string& step) const
    {
        if (stepHook_) stepHook_(step);
    }

private:
    std::vector<RaceListener*> listeners_;
    Clock clock_ = &RaceFolder::localTime;
    NightNumbers nightNumbers_ = &stridemark::drawNightNumber;
    StepHook stepHook_;
};

} // namespace stridemark
