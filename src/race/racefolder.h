#pragma once

#include "raceidentity.h"
#include "racelistener.h"
#include "receiptbook.h"
#include "sharedfiles.h"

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
    ~RaceFolder();

    // The data file of that bare name in the race's data folder; on a shared
    // night the card, the roster and the scratches are the working copies
    // in the lists folder instead.
    std::string file(const char* name) const { return file(std::string(name)); }
    std::string file(const std::string& name) const
    {
        return (!listsDir_.empty() && isList(name) ? listsDir_ : state.dataDir) + name;
    }
    // The card (Horses...), the roster (Bettors...) and the scratches.
    static bool isList(const std::string& name)
    {
        return name.rfind("Horses", 0) == 0 || name.rfind("Bettors", 0) == 0 || name == "Scratched";
    }
    // On a shared night the screens work on copies of the server's card,
    // roster and scratches in a folder of this program's own (made here,
    // readable by this user alone, removed when the program ends), never in
    // the data folder: the data folder holds only what is the desk's own.
    // Lists left in the data folder (typed in before the desk met the
    // server) are moved into it. Where the lists are kept, ending in '/'.
    void keepListsApart();
    const std::string& listsDir() const { return listsDir_.empty() ? state.dataDir : listsDir_; }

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

    // Where the card, the roster and the scratches every desk of a shared
    // night reads alike are kept; none for the single desk.
    SharedFiles* shared = nullptr;
    // A change of such files (names relative to the lists folder): on a shared
    // night made under the desks' lock on copies brought up to date (the
    // argument says whether any was brought in anew, so the tables read from
    // them are read again), and shared when it returns. On the single desk
    // it simply runs; inside another such change it is part of that one
    // (one transaction, its files shared with the outer change's).
    void sharing(const std::vector<std::string>& names, const std::function<void(bool broughtIn)>& change);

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
    std::string listsDir_;
    // The files of the shared change under way, which inner changes add to.
    std::vector<std::string>* sharingNames_ = nullptr;
    std::vector<RaceListener*> listeners_;
    Clock clock_ = &RaceFolder::localTime;
    NightNumbers nightNumbers_ = &stridemark::drawNightNumber;
    StepHook stepHook_;
};

} // namespace stridemark
