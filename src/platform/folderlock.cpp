#include "folderlock.h"

#include <QLockFile>

namespace stridemark {

FolderLock::FolderLock() = default;
FolderLock::~FolderLock() = default;

bool FolderLock::hold(const QString& folder)
{
    if (lock_ && folder == folder_) return true;
    auto lock = std::make_unique<QLockFile>(folder + lockFileName());
    // Held for the whole run, so never stale by age: only a lock whose
    // program is gone is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // A folder that cannot hold a lock file at all (a read-only stick)
        // is no sign of another program; the files themselves will refuse.
        if (lock->error() == QLockFile::LockFailedError) return false;
        lock_.reset();
        folder_ = folder;
        return true;
    }
    lock_ = std::move(lock);
    folder_ = folder;
    return true;
}

} // namespace stridemark
