#pragma once

#include <QString>

#include <functional>
#include <string>

namespace stridemark {

// Keeps one program per data folder: an advisory lock (flock) on the open file
// Stridemark.lock in the folder, held while the program runs on it. The
// kernel lets go of it when the program ends, however it ends, so a lock file
// left behind (empty, garbage, written on another computer) never blocks a
// start: only a program that is running holds the folder.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Outcome {
        Held, // this program holds the folder
        HeldByAnother,
        NoLock, // no lock can be taken here; why() says why
    };
    // Holds folder (ending in '/') from now on, letting go of the folder held
    // before. A folder held by another running program is left alone, and
    // what was held before stays held. A read-only folder without a lock file
    // is held through a lock file of the computer's own (only a program on
    // this computer can open a read-only stick); NoLock only when neither can
    // be locked, and then the folder is used without one.
    Outcome take(const std::string& folder);
    // take() for the screens: false only when another program holds it.
    bool hold(const QString& folder) { return take(folder.toStdString()) != Outcome::HeldByAnother; }
    // Why the last take() gave NoLock, for the operator.
    const std::string& why() const { return why_; }
    const std::string& heldFolder() const { return folder_; }

    static const char* lockFileName() { return "Stridemark.lock"; }
    // Where a read-only folder's lock is taken: a folder of this user's own.
    static std::string localLockFolder();

    // Tests stop the taking of the lock at a named step (they end the process
    // there, as a kill would).
    using StepHook = std::function<void(const char* step)>;
    void setStepHook(StepHook hook) { stepHook_ = std::move(hook); }

private:
    void release();
    void step(const char* name) const
    {
        if (stepHook_) stepHook_(name);
    }

    int fd_ = -1;
    std::string folder_;
    std::string why_;
    StepHook stepHook_;
};

} // namespace stridemark
