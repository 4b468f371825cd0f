#pragma once

#include "recordform.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace stridemark {

// The system calls through which the channels write, sync and rename; tests
// put a failing one in their place (a full disk, a rename that fails).
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;
    virtual long write(int fd, const char* data, std::size_t size);
    virtual int sync(int fd, bool dataOnly);
    virtual int rename(const char* from, const char* to);
};

// The four numbered file channels through which every file step goes:
// 1 Bets, 2 Horses/Bettors/Init for the banner, 3 Betsbackup (held open for
// appending), 4 Init. Opening a channel that is open closes it first.
class FileChannels {
public:
    enum class Mode { Closed, Input, Output, Append };
    static constexpr int Count = 4;

    FileChannels();
    ~FileChannels();
    FileChannels(const FileChannels&) = delete;
    FileChannels& operator=(const FileChannels&) = delete;

    void openInput(int channel, const std::string& path);
    void openOutput(int channel, const std::string& path);
    void openAppend(int channel, const std::string& path);
    void close(int channel);
    void closeAll();

    // Appended records reach the disk (flushed and synced) before this
    // returns, so that nothing the screen showed as placed is lost in a crash.
    void writeRecord(int channel, const std::vector<Field>& fields);
    // Whole records already in file form, appended and synced the same way.
    void appendText(int channel, const std::string& text);
    // A small file written whole in place and synced (O_TRUNC, one write,
    // one sync); its folder is synced too when the file is new. For a file
    // whose readers take a cut-off text as no text at all.
    void writeSmallFile(const std::string& path, const std::string& text);
    // The size of the file open for appending on the channel.
    long long size(int channel);
    // Cuts the file open on the channel back to size and syncs it: what a
    // refused write left behind goes. False when that too failed.
    bool cutBack(int channel, long long size) noexcept;

    bool eof(int channel);
    std::string readText(int channel);
    double readNumber(int channel);
    int readWhole(int channel);

    // The calls used from now on; null puts back the system's own.
    void useCalls(FileSystemCalls* calls) { calls_ = calls ? calls : &systemCalls_; }

    Mode mode(int channel) const;
    bool isOpen(int channel) const { return mode(channel) != Mode::Closed; }
    std::string path(int channel) const;

private:
    struct Channel;
    Channel& at(int channel);
    const Channel& at(int channel) const;
    RecordReader& reader(int channel);
    void openWrite(int channel, const std::string& path, bool append);

    void writeAll(int fd, const std::string& text);

    std::array<std::unique_ptr<Channel>, Count> channels_;
    FileSystemCalls systemCalls_;
    FileSystemCalls* calls_ = &systemCalls_;
};

// The whole text of a file; error 53/76 when it cannot be found.
std::string readWholeFile(const std::string& path);
bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
// True when the file exists and holds at least one field.
bool fileHoldsRecords(const std::string& path);
void copyFile(const std::string& from, const std::string& to);
void deleteFile(const std::string& path);
// Deletes the file and syncs its folder: a power cut cannot bring it back.
void deleteFileSynced(const std::string& path);
// Renames a file over another, synced with its folder.
void renameFile(const std::string& from, const std::string& to);
// A folder name that nothing holds yet, nor a folder being built beside it
// (NAME.new): path, or "path (2)", "path (3)", ...
std::string freeFolderName(const std::string& path);
// path + suffix, or path + suffix + 2, 3, ... when that is taken already.
std::string keptAsidePath(const std::string& path, const std::string& suffix);
// Appends the text to the file (created when missing) and syncs it.
void appendToFile(const std::string& path, const std::string& text);
// Cuts the file to its first size bytes and syncs it.
void truncateFile(const std::string& path, long long size);
// True when a file of that name can be written there (the folder too when
// the file is missing): a read-only stick or folder answers false.
bool canWrite(const std::string& path);
// Creates the directory and any missing parents; error 75 when it exists already.
void createDirectory(const std::string& path);

} // namespace stridemark
