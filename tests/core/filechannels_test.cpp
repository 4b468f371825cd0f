#include "tempfolder.h"

#include "core/datafiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace stridemark;

namespace {
int failureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const FileError& e) {
        return e.code;
    }
    return 0;
}
} // namespace

TEST(FileChannels, FailuresCarryTheirNumberedCodes)
{
    TempFolder folder;
    FileChannels files;
    const std::string dir = folder.path();
    EXPECT_EQ(failureOf([&] { files.openInput(1, dir + "Bets"); }), errc::FileNotFound);
    EXPECT_EQ(failureOf([&] { files.openInput(1, dir + "nowhere/Bets"); }), errc::PathNotFound);
    EXPECT_EQ(failureOf([&] { files.openOutput(2, dir + "nowhere/Horses"); }), errc::PathNotFound);
    EXPECT_EQ(failureOf([&] { files.writeRecord(2, {Field::numberField(1)}); }), errc::BadFileNumber);
    EXPECT_EQ(failureOf([&] { copyFile(dir + "Betsbackup", dir + "Bets"); }), errc::FileNotFound);
    EXPECT_EQ(failureOf([&] { deleteFile(dir + "Bettors"); }), errc::FileNotFound);
    EXPECT_EQ(failureOf([&] { createDirectory(dir); }), errc::PathFileAccess); // already there
    EXPECT_EQ(failureOf([&] { createDirectory(dir + "a/b/c/"); }), 0);
    EXPECT_TRUE(directoryExists(dir + "a/b/c"));
    EXPECT_EQ(failureOf([&] { files.readText(3); }), errc::BadFileNumber);
}

TEST(FileChannels, AppendOutputAndInputRoundTrip)
{
    TempFolder folder;
    FileChannels files;
    const std::string bets = folder.path() + "Bets";
    files.openOutput(1, bets);
    files.writeRecord(1,
                      {Field::numberField(1), Field::numberField(3), Field::numberField(1), Field::singleField(2.5)});
    files.close(1);
    files.openAppend(1, bets);
    files.writeRecord(1,
                      {Field::numberField(1), Field::numberField(3), Field::numberField(1), Field::singleField(-2.5)});
    // Appended records are on disk before the write returns, channel still open.
    EXPECT_EQ(folder.read("Bets"), "1,3,1,2.5\r\n1,3,1,-2.5\r\n");
    files.openInput(1, bets); // opening an open channel closes it first
    EXPECT_EQ(files.readWhole(1), 1);
    EXPECT_EQ(files.readWhole(1), 3);
    EXPECT_EQ(files.readWhole(1), 1);
    EXPECT_EQ(files.readNumber(1), 2.5);
    EXPECT_FALSE(files.eof(1));
    for (int i = 0; i < 3; ++i) files.readNumber(1);
    EXPECT_EQ(files.readNumber(1), -2.5);
    EXPECT_TRUE(files.eof(1));
}

// A rewrite replaces the file only when it is closed: a crash or a failed
// write half-way through the card leaves the old card whole.
TEST(FileChannels, RewriteReplacesTheFileWhenClosed)
{
    TempFolder folder;
    FileChannels files;
    folder.write("Horses", "\"1\",\"0\",\"1\",\"OLD\"\r\n");
    ::chmod((folder.path() + "Horses").c_str(), 0640);
    files.openOutput(2, folder.path() + "Horses");
    files.writeRecord(2,
                      {Field::textField("1"), Field::textField("0"), Field::textField("1"), Field::textField("NEW")});
    EXPECT_EQ(folder.read("Horses"), "\"1\",\"0\",\"1\",\"OLD\"\r\n");
    files.close(2);
    EXPECT_EQ(folder.read("Horses"), "\"1\",\"0\",\"1\",\"NEW\"\r\n");
    EXPECT_FALSE(folder.exists("Horses.new"));
    struct stat st {};
    ASSERT_EQ(::stat((folder.path() + "Horses").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A file that did not exist is there (empty) from the moment it is opened.
    files.openOutput(2, folder.path() + "Bettors");
    EXPECT_EQ(folder.read("Bettors"), "");
    files.close(2);
    EXPECT_EQ(folder.read("Bettors"), "");
}

// No room for the new file (here its name is taken by a folder, as a full
// disk or a folder out of inodes refuses it): the rewrite is refused and the
// old file is not touched, never cut and written again in place.
TEST(FileChannels, ARewriteWithNoRoomForItsNewFileLeavesTheOldWhole)
{
    TempFolder folder;
    FileChannels files;
    folder.write("Horses", "\"1\",\"0\",\"1\",\"OLD\"\r\n");
    ASSERT_EQ(::mkdir((folder.path() + "Horses.new").c_str(), 0755), 0);
    EXPECT_EQ(failureOf([&] { files.openOutput(2, folder.path() + "Horses"); }), errc::PathFileAccess);
    EXPECT_EQ(failureOf([&] { files.writeRecord(2, {Field::textField("NEW")}); }), errc::BadFileNumber);
    EXPECT_EQ(folder.read("Horses"), "\"1\",\"0\",\"1\",\"OLD\"\r\n");
}

TEST(FileChannels, ReadOnlyFolderRefusesWrites)
{
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0555);
    FileChannels files;
    EXPECT_NE(failureOf([&] { files.openAppend(1, folder.path() + "Bets"); }), 0);
    ::chmod(folder.path().c_str(), 0755);
}

TEST(InitFile, DamagedInitKeepsTheDefaultsOfWhatCannotBeRead)
{
    TempFolder folder;
    FileChannels files;
    RaceState race;
    race.bannerText = "Stridemark";
    race.dataDir = "/default/";
    folder.write("Init", "\"Spring Gala\"");
    EXPECT_TRUE(readInitFile(race, files, folder.path() + "Init"));
    EXPECT_EQ(race.bannerText, "Spring Gala");
    EXPECT_EQ(race.dataDir, "/default/");
    EXPECT_FALSE(readInitFile(race, files, folder.path() + "Missing"));

    race.dataDir = folder.path();
    writeInitFile(race, files, InitChannel, folder.path() + "Init");
    RaceState next;
    EXPECT_TRUE(readInitFile(next, files, folder.path() + "Init"));
    EXPECT_EQ(next.bannerText, "Spring Gala");
    EXPECT_EQ(next.dataDir, folder.path());
}
