// One program per data folder: the lock is the kernel's, on an open file, so
// whatever a dead program left in the folder never blocks the next start,
// and a program that runs always does.

#include "platform/folderlock.h"

#include "../core/tempfolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using stridemark::FolderLock;

// A child process that takes the lock on folder and ends itself with SIGKILL
// at the step named killAt ("after": once the lock is taken whole), or, for
// "never", holds the lock until it is killed. Returns its pid once it has got
// as far as asked.
pid_t childTaking(const std::string& folder, const std::string& killAt)
{
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        FolderLock lock;
        lock.setStepHook([&](const char* step) {
            if (killAt == step) ::raise(SIGKILL);
        });
        const bool held = lock.take(folder) == FolderLock::Outcome::Held;
        const char byte = held ? 'H' : 'N';
        [[maybe_unused]] const auto n = ::write(ready[1], &byte, 1);
        if (killAt == "never") ::pause(); // holds the folder until killed
        ::raise(SIGKILL);                 // a kill after the lock was taken whole
    }
    ::close(ready[1]);
    char byte = 0;
    [[maybe_unused]] const auto n = ::read(ready[0], &byte, 1); // 0 bytes: killed before it answered
    ::close(ready[0]);
    return pid;
}

void reap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST(FolderLock, AKillAtEveryStepOfTakingItNeverBlocksTheNextStart)
{
    for (const std::string step : {"open", "lock", "write", "after"}) {
        SCOPED_TRACE(step);
        TempFolder folder;
        reap(childTaking(folder.path(), step));
        FolderLock next;
        EXPECT_EQ(next.take(folder.path()), FolderLock::Outcome::Held);
    }
}

TEST(FolderLock, AFileLeftBehindNeverBlocks)
{
    const struct {
        const char* what;
        std::string text;
    } left[] = {
        {"empty", ""},
        {"garbage", std::string("\xff\x00\x7fzz\r\n", 7)},
        {"another computer's program", "4242 hall-laptop\n"},
        {"this computer's pid of a program long gone", "1 localhost\n"},
    };
    for (const auto& l : left) {
        SCOPED_TRACE(l.what);
        TempFolder folder;
        folder.write(FolderLock::lockFileName(), l.text);
        FolderLock lock;
        EXPECT_EQ(lock.take(folder.path()), FolderLock::Outcome::Held);
    }
}

TEST(FolderLock, ARunningProgramHoldsItUntilItEnds)
{
    TempFolder folder;
    const pid_t holder = childTaking(folder.path(), "never");
    FolderLock second;
    EXPECT_EQ(second.take(folder.path()), FolderLock::Outcome::HeldByAnother);
    EXPECT_TRUE(second.heldFolder().empty());
    reap(holder);
    EXPECT_EQ(second.take(folder.path()), FolderLock::Outcome::Held);
}

TEST(FolderLock, MovingToAnotherFolderLetsGoOfTheFirstOnlyWhenTheSecondIsHeld)
{
    TempFolder first, second;
    FolderLock lock;
    ASSERT_EQ(lock.take(first.path()), FolderLock::Outcome::Held);
    const pid_t holder = childTaking(second.path(), "never");
    EXPECT_EQ(lock.take(second.path()), FolderLock::Outcome::HeldByAnother);
    EXPECT_EQ(lock.heldFolder(), first.path());
    FolderLock other;
    EXPECT_EQ(other.take(first.path()), FolderLock::Outcome::HeldByAnother);
    reap(holder);
    ASSERT_EQ(lock.take(second.path()), FolderLock::Outcome::Held);
    EXPECT_EQ(other.take(first.path()), FolderLock::Outcome::Held);
}

TEST(FolderLock, AFolderThatDoesNotExistSaysWhy)
{
    TempFolder folder;
    FolderLock lock;
    EXPECT_EQ(lock.take(folder.path() + "gone/"), FolderLock::Outcome::NoLock);
    EXPECT_NE(lock.why().find("Stridemark.lock"), std::string::npos) << lock.why();
}

} // namespace
