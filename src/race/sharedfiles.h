#pragma once

#include <functional>
#include <string>
#include <vector>

namespace stridemark {

// The card, the roster and the scratches, which every desk of a shared
// night must read alike: kept where the desks meet (the server's rows), and
// worked on by the screens as files in a folder of the desk's program of its
// own (never the data folder). A change is made on those files brought up
// to date, under a lock the other desks wait for, and goes back where the
// desks meet before the lock is let go, in one transaction with whatever
// else the change keeps there (a race recorded, a refund).
class SharedFiles {
public:
    virtual ~SharedFiles() = default;
    // Runs change with those files (names relative to the folder given) brought up
    // to date and locked against the other desks' changes; its argument says
    // whether any file was brought in anew, so that what was read from them
    // is read again. What change wrote (or removed) of them is shared when
    // it returns; nothing is when it throws. The names are read once change
    // has run, so that it may add the files it made.
    virtual void change(const std::string& dataDir, const std::vector<std::string>& names,
                        const std::function<void(bool broughtIn)>& change) = 0;
    // The files other desks changed since last asked, brought into the folder;
    // returns their names.
    virtual std::vector<std::string> bringIn(const std::string& dataDir) = 0;
};

} // namespace stridemark
