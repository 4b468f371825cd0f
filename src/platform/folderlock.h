#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace stridemark {

// Keeps one program per data folder: a lock file in the folder, held while the
// program runs on it. A lock left by a program that was killed or lost its
// power is taken over (the lock file names the process that held it).
class FolderLock {
public:
    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Holds folder (ending in '/') from now on, letting go of the folder held
    // before; false, holding what it held, when another running program holds it.
    bool hold(const QString& folder);
    QString heldFolder() const { return folder_; }

    static QString lockFileName() { return QStringLiteral("Stridemark.lock"); }

private:
    std::unique_ptr<QLockFile> lock_;
    QString folder_;
};

} // namespace stridemark
