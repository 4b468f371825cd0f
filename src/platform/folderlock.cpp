#include "folderlock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stridemark {

namespace {

bool readOnlyRefusal(int err)
{
    return err == EROFS || err == EACCES || err == EPERM;
}

std::string hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

} // namespace

FolderLock::~FolderLock()
{
    release();
}

void FolderLock::release()
{
    if (fd_ >= 0) ::close(fd_); // closing the file lets go of the lock
    fd_ = -1;
    folder_.clear();
}

std::string FolderLock::localLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/";
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/";
}

FolderLock::Outcome FolderLock::take(const std::string& folder)
{
    if (fd_ >= 0 && folder == folder_) return Outcome::Held;
    why_.clear();
    const std::string path = folder + lockFileName();
    step("open");
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    int openError = fd < 0 ? errno : 0;
    if (fd < 0 && readOnlyRefusal(openError)) {
        // A read-only folder: a lock file that is there still takes a lock.
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0 && readOnlyRefusal(openError)) {
        // No lock file can be made here. Only a program on this computer can
        // be using a read-only folder, so the lock is taken on a file named
        // for the folder itself (its device and inode) in a folder of ours.
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) {
            const std::string local = localLockFolder() + "stridemark-" + std::to_string(st.st_dev) + "-" +
                                      std::to_string(st.st_ino) + ".lock";
            fd = ::open(local.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) openError = errno;
        }
    }
    if (fd < 0) {
        why_ = "the lock file " + path + " cannot be made (" + std::strerror(openError) + ")";
        release();
        return Outcome::NoLock;
    }
    step("lock");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Outcome::HeldByAnother;
        why_ = "the folder's file system takes no lock (" + std::string(std::strerror(err)) + ")";
        release();
        return Outcome::NoLock;
    }
    release();
    fd_ = fd;
    folder_ = folder;
    if (writable) {
        // Who holds it, for a person looking at the folder; the lock itself is
        // the kernel's, so a kill part-way through this leaves nothing that counts.
        step("write");
        const std::string who = std::to_string(::getpid()) + " " + hostName() + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const auto n = ::pwrite(fd, who.data(), who.size(), 0);
        }
    }
    return Outcome::Held;
}

} // namespace stridemark
