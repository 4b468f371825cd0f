#include "filechannels.h"

#include "fileerror.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace stridemark {

struct FileChannels::Channel {
    Mode mode = Mode::Closed;
    std::string path;
    int fd = -1;
    std::optional<RecordReader> reader;
    std::string newPath; // Output: the new text is built here and renamed over path on close
    bool failed = false; // Output: a write failed, so the old file is kept
};

namespace {

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// What a locked USB stick or a medium mounted read-only says to every write.
const char* const ReadOnlyMedium =
    "The data folder is on a read-only medium (a locked USB stick, or one mounted read-only): nothing could be "
    "written to it";

[[noreturn]] void throwForOpen(int err, const std::string& path, bool input)
{
    switch (err) {
    case ENOENT:
        if (input && directoryExists(parentOf(path))) throwFileError(errc::FileNotFound);
        throwFileError(errc::PathNotFound);
    case ENOTDIR:
    case ENAMETOOLONG: throwFileError(errc::PathNotFound);
    case ENOSPC:
    case EDQUOT: throwFileError(errc::DiskFull);
    case EROFS: throw FileError(errc::PathFileAccess, ReadOnlyMedium);
    default: throwFileError(errc::PathFileAccess);
    }
}

[[noreturn]] void throwForWrite(int err)
{
    if (err == ENOSPC || err == EDQUOT) throwFileError(errc::DiskFull);
    if (err == EROFS) throw FileError(errc::PathFileAccess, ReadOnlyMedium);
    throwFileError(57);
}

void writeAllTo(FileSystemCalls& calls, int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const long n = calls.write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwForWrite(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// The rename of a rewritten file reaches the disk with its folder.
void syncFolderOf(const std::string& path)
{
    const int fd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

long FileSystemCalls::write(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
}
int FileSystemCalls::sync(int fd, bool dataOnly)
{
    return dataOnly ? ::fdatasync(fd) : ::fsync(fd);
}
int FileSystemCalls::rename(const char* from, const char* to)
{
    return ::rename(from, to);
}

void FileChannels::writeAll(int fd, const std::string& text)
{
    writeAllTo(*calls_, fd, text);
}

FileChannels::FileChannels()
{
    for (auto& c : channels_) c = std::make_unique<Channel>();
}

FileChannels::~FileChannels()
{
    closeAll();
}

FileChannels::Channel& FileChannels::at(int channel)
{
    if (channel < 1 || channel > Count) throwFileError(errc::BadFileNumber);
    return *channels_[static_cast<std::size_t>(channel - 1)];
}

const FileChannels::Channel& FileChannels::at(int channel) const
{
    if (channel < 1 || channel > Count) throwFileError(errc::BadFileNumber);
    return *channels_[static_cast<std::size_t>(channel - 1)];
}

void FileChannels::openInput(int channel, const std::string& path)
{
    close(channel);
    std::string data = readWholeFile(path);
    Channel& c = at(channel);
    c.reader.emplace(std::move(data));
    c.path = path;
    c.mode = Mode::Input;
}

void FileChannels::openWrite(int channel, const std::string& path, bool append)
{
    close(channel);
    // The file itself is opened first so that every refusal (missing folder,
    // no access, a folder of that name) is reported as an open error of the file.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : 0);
    const bool existed = fileExists(path);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) throwForOpen(errno, path, false);
    // A file made here (Bets of a new race) is in its folder for good only
    // once the folder reaches the disk: a power cut must not lose the file
    // with the records synced into it.
    if (append && !existed) syncFolderOf(path);
    Channel& c = at(channel);
    c.failed = false;
    c.newPath.clear();
    if (!append) {
        // A rewritten file (the card, the roster, Init) is built beside the
        // old one and replaces it on close, so that a crash or a failed write
        // half-way leaves the old file whole instead of a cut-off one.
        struct stat st {};
        const mode_t mode = ::fstat(fd, &st) == 0 ? (st.st_mode & 07777) : 0644;
        const std::string newPath = path + ".new";
        const int newFd = ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        // No room for the new file (a full disk, no inode left, a full
        // folder): the old file stays as it is and the write is refused;
        // it is never cut and written again in place.
        if (newFd < 0) {
            const int err = errno;
            ::close(fd);
            throwForOpen(err == EISDIR || err == EEXIST ? EACCES : err, path, false);
        }
        ::close(fd);
        fd = newFd;
        c.newPath = newPath;
    }
    c.fd = fd;
    c.path = path;
    c.mode = append ? Mode::Append : Mode::Output;
}

void FileChannels::openOutput(int channel, const std::string& path)
{
    openWrite(channel, path, false);
}

void FileChannels::openAppend(int channel, const std::string& path)
{
    openWrite(channel, path, true);
}

void FileChannels::close(int channel)
{
    Channel& c = at(channel);
    int failure = 0;
    if (c.fd >= 0) {
        // A rewritten file that did not reach the disk, or could not take the
        // old one's place, is a failed write: the old file stays and the
        // operator is told, never left believing the card or roster is saved.
        if (c.mode == Mode::Output && !c.failed && calls_->sync(c.fd, false) != 0) {
            failure = errno;
            c.failed = true;
        }
        ::close(c.fd);
        if (!c.newPath.empty()) {
            if (c.failed) {
                ::unlink(c.newPath.c_str());
            } else if (calls_->rename(c.newPath.c_str(), c.path.c_str()) != 0) {
                failure = errno;
                ::unlink(c.newPath.c_str());
            } else {
                syncFolderOf(c.path);
            }
        }
    }
    c.fd = -1;
    c.reader.reset();
    c.path.clear();
    c.newPath.clear();
    c.failed = false;
    c.mode = Mode::Closed;
    if (failure != 0) throwForWrite(failure);
}

void FileChannels::closeAll()
{
    for (int ch = 1; ch <= Count; ++ch) {
        try {
            close(ch);
        } catch (const FileError&) {
            // Ending the program: a rewrite that failed keeps its old file.
        }
    }
}

void FileChannels::writeRecord(int channel, const std::vector<Field>& fields)
{
    Channel& c = at(channel);
    if (c.mode != Mode::Output && c.mode != Mode::Append) throwFileError(errc::BadFileNumber);
    try {
        writeAll(c.fd, formatRecord(fields));
    } catch (const FileError&) {
        c.failed = true;
        throw;
    }
    if (c.mode == Mode::Append && calls_->sync(c.fd, true) != 0) throwForWrite(errno);
}

void FileChannels::appendText(int channel, const std::string& text)
{
    Channel& c = at(channel);
    if (c.mode != Mode::Append) throwFileError(errc::BadFileNumber);
    writeAll(c.fd, text);
    if (calls_->sync(c.fd, true) != 0) throwForWrite(errno);
}

void FileChannels::writeSmallFile(const std::string& path, const std::string& text)
{
    const bool existed = fileExists(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throwForOpen(errno, path, false);
    try {
        writeAll(fd, text);
    } catch (...) {
        ::close(fd);
        throw;
    }
    const bool synced = calls_->sync(fd, true) == 0;
    const int err = errno;
    ::close(fd);
    if (!synced) throwForWrite(err);
    if (!existed) syncFolderOf(path);
}

long long FileChannels::size(int channel)
{
    Channel& c = at(channel);
    if (c.fd < 0) throwFileError(errc::BadFileNumber);
    struct stat st {};
    if (::fstat(c.fd, &st) != 0) throwFileError(57);
    return static_cast<long long>(st.st_size);
}

bool FileChannels::cutBack(int channel, long long size) noexcept
{
    if (channel < 1 || channel > Count) return false;
    Channel& c = *channels_[static_cast<std::size_t>(channel - 1)];
    if (c.fd < 0) return false;
    return ::ftruncate(c.fd, static_cast<off_t>(size)) == 0 && ::fsync(c.fd) == 0;
}

RecordReader& FileChannels::reader(int channel)
{
    Channel& c = at(channel);
    if (c.mode != Mode::Input || !c.reader) throwFileError(errc::BadFileNumber);
    return *c.reader;
}

bool FileChannels::eof(int channel)
{
    return reader(channel).atEnd();
}
std::string FileChannels::readText(int channel)
{
    return reader(channel).readText();
}
double FileChannels::readNumber(int channel)
{
    return reader(channel).readNumber();
}
int FileChannels::readWhole(int channel)
{
    return reader(channel).readWhole();
}

FileChannels::Mode FileChannels::mode(int channel) const
{
    return at(channel).mode;
}
std::string FileChannels::path(int channel) const
{
    return at(channel).path;
}

std::string readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwForOpen(errno, path, true);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throwFileError(errc::PathFileAccess);
    }
    // Read straight into the text, sized from the file (a night's receipts
    // run to a megabyte); a file that grew meanwhile is read to its end.
    std::string data;
    std::size_t used = 0;
    data.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    for (;;) {
        if (used == data.size()) data.resize(data.size() * 2);
        const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            throwFileError(57);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(used);
    return data;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileHoldsRecords(const std::string& path)
{
    if (!fileExists(path)) return false;
    try {
        return !RecordReader(readWholeFile(path)).atEnd();
    } catch (const FileError&) {
        return true; // unreadable: better to assume it holds bets than to clear beside them
    }
}

namespace {

// The text written to the file opened with these flags, and synced.
void writeSynced(const std::string& path, const std::string& text, int flags)
{
    const bool existed = fileExists(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0) throwForOpen(errno, path, false);
    try {
        FileSystemCalls system;
        writeAllTo(system, fd, text);
    } catch (...) {
        ::close(fd);
        throw;
    }
    const bool synced = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!synced) throwForWrite(err);
    // A new file (the first payment's Payments) is lost with its folder
    // entry unless the folder is synced too.
    if (!existed) syncFolderOf(path);
}

} // namespace

void copyFile(const std::string& from, const std::string& to)
{
    writeSynced(to, readWholeFile(from), O_TRUNC);
}

void deleteFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) throwForOpen(errno, path, true);
        throwFileError(errc::PathFileAccess);
    }
}

void deleteFileSynced(const std::string& path)
{
    deleteFile(path);
    syncFolderOf(path);
}

void renameFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        if (errno == ENOENT) throwForOpen(errno, from, true);
        throwFileError(errc::PathFileAccess);
    }
    syncFolderOf(to);
}

std::string freeFolderName(const std::string& path)
{
    std::string name = path;
    for (int n = 2; directoryExists(name) || fileExists(name) || directoryExists(name + ".new"); ++n)
        name = path + " (" + std::to_string(n) + ")";
    return name;
}

std::string keptAsidePath(const std::string& path, const std::string& suffix)
{
    std::string kept = path + suffix;
    for (int n = 2; fileExists(kept); ++n) kept = path + suffix + std::to_string(n);
    return kept;
}

void appendToFile(const std::string& path, const std::string& text)
{
    writeSynced(path, text, O_APPEND);
}

void truncateFile(const std::string& path, long long size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throwForOpen(errno, path, true);
    const bool cut = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!cut) throwForWrite(err);
}

bool canWrite(const std::string& path)
{
    if (fileExists(path)) return ::access(path.c_str(), W_OK) == 0;
    return ::access(parentOf(path).c_str(), W_OK) == 0;
}

void createDirectory(const std::string& path)
{
    std::string target = path;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (target.empty()) throwFileError(errc::PathNotFound);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throwFileError(errc::PathFileAccess);
        throwFileError(errc::FileAlreadyExists);
    }
    for (std::size_t i = 1; i <= target.size(); ++i) {
        if (i != target.size() && target[i] != '/') continue;
        const std::string part = target.substr(0, i);
        if (::mkdir(part.c_str(), 0755) == 0) {
            syncFolderOf(part); // the new folder's entry in its parent
        } else if (errno != EEXIST) {
            if (errno == EACCES || errno == EPERM || errno == EROFS) throwFileError(errc::PermissionDenied);
            throwFileError(errc::PathNotFound);
        }
    }
    if (!directoryExists(target)) throwFileError(errc::PathNotFound);
}

} // namespace stridemark
