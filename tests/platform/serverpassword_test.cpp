// The desk's password file for the hall's server: its owner's only, one line
// per server, a password kept before for the same server replaced.

#include "../core/tempfolder.h"

#include "platform/serverpassword.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>

namespace stridemark {
namespace {

TEST(ServerPassword, KeptForItsOwnerOnlyAndAWrongOneReplaced)
{
    TempFolder folder;
    const QString path = QString::fromStdString(folder.path() + "pgpass");
    folder.write("pgpass", "other.host:5432:*:someone:secret\n192.168.1.10:5432:stridemark:stridemark:wrong\n");
    chmod((folder.path() + "pgpass").c_str(), 0644);

    ASSERT_TRUE(keepServerPassword(path, QStringLiteral("postgresql://stridemark@192.168.1.10:5432/stridemark"),
                                   QStringLiteral("pa:ss\\word")));
    EXPECT_EQ(folder.read("pgpass"), "other.host:5432:*:someone:secret\n"
                                     "192.168.1.10:5432:stridemark:stridemark:pa\\:ss\\\\word\n");
    struct stat info {};
    ASSERT_EQ(stat((folder.path() + "pgpass").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A server without a port in its address is on the default one.
    ASSERT_TRUE(keepServerPassword(path, QStringLiteral("postgresql://desk@hall/night"), QStringLiteral("x")));
    EXPECT_NE(folder.read("pgpass").find("hall:5432:night:desk:x\n"), std::string::npos);
}

// A desk joins from the file the organiser's add-desk wrote: its password
// goes into the password file, the server's fingerprint into the trusted
// servers' file (in place of one kept for the same address); a file that is
// not a join file is refused with what to do, and nothing is kept.
TEST(ServerPassword, ADeskJoinsFromItsJoinFile)
{
    TempFolder folder;
    const std::string print = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:"
                              "23:45:67:89";
    folder.write("bar.join", "# Stridemark: how desk bar joins the hall's server.\n"
                             "address postgresql://stridemark_desk_bar@10.0.0.5:5433/stridemark\n"
                             "fingerprint SHA256 " + print + "\n"
                             "login stridemark_desk_bar\n"
                             "password ABCD-EFGH-JKMN-PQRS-TUVW\n");
    folder.write("hall-servers", "10.0.0.5:5433 00:11:22\nother:5432 AA:BB\n");
    const auto at = [&](const char* name) { return QString::fromStdString(folder.path() + name); };
    QString why;
    const std::optional<DeskJoin> join = readJoinFile(at("bar.join"), why);
    ASSERT_TRUE(join) << qPrintable(why);
    EXPECT_EQ(join->address, QStringLiteral("postgresql://stridemark_desk_bar@10.0.0.5:5433/stridemark"));
    ASSERT_TRUE(keepJoin(*join, at("pgpass"), at("hall-servers"), why)) << qPrintable(why);
    EXPECT_EQ(folder.read("pgpass"), "10.0.0.5:5433:stridemark:stridemark_desk_bar:ABCD-EFGH-JKMN-PQRS-TUVW\n");
    EXPECT_EQ(folder.read("hall-servers"), "other:5432 AA:BB\n10.0.0.5:5433 " + print + "\n");

    const struct {
        const char* what;
        std::string text;
    } bad[] = {
        {"no password", "address postgresql://stridemark_desk_bar@10.0.0.5:5433/stridemark\nfingerprint SHA256 " +
                            print + "\n"},
        {"a fingerprint cut short", "address postgresql://stridemark_desk_bar@10.0.0.5:5433/stridemark\n"
                                    "fingerprint SHA256 AB:CD\npassword ABCD\n"},
        {"no address", "fingerprint SHA256 " + print + "\npassword ABCD\n"},
        {"another file", "1,\"SMITH-JOHN\"\r\n"},
    };
    for (const auto& c : bad) {
        folder.write("bad.join", c.text);
        why.clear();
        EXPECT_FALSE(readJoinFile(at("bad.join"), why)) << c.what;
        EXPECT_NE(why.indexOf(QLatin1String("ask the organiser")), -1) << c.what << ": " << qPrintable(why);
    }
    EXPECT_FALSE(readJoinFile(at("missing.join"), why));
    EXPECT_NE(why.indexOf(QLatin1String("cannot be read")), -1) << qPrintable(why);
}

// A password typed at the desk is tried with a password file of its own
// before it is kept: a wrong one (the server refuses it) leaves the desk's
// password file as it was; a right one is kept there.
TEST(ServerPassword, ATypedPasswordIsKeptOnlyOnceTheServerTookIt)
{
    TempFolder folder;
    const QString kept = QString::fromStdString(folder.path() + "pgpass");
    const QString address = QStringLiteral("postgresql://stridemark_desk_bar@10.0.0.5:5433/stridemark");
    folder.write("pgpass", "10.0.0.5:5433:stridemark:stridemark_desk_bar:OLD-ONE\n");
    const std::string before = folder.read("pgpass");
    const QString library = qEnvironmentVariable("PGPASSFILE");
    // What the client library would read while the password is tried.
    const auto server = [](const char* right) {
        return [right] {
            QFile trial(qEnvironmentVariable("PGPASSFILE"));
            if (!trial.open(QIODevice::ReadOnly) || !trial.readAll().contains(right))
                throw std::runtime_error("password authentication failed");
        };
    };
    EXPECT_THROW(tryPasswordThenKeep(kept, address, QStringLiteral("WRONG"), server("RIGHT-ONE")), std::runtime_error);
    EXPECT_EQ(folder.read("pgpass"), before) << "a refused password replaced the desk's";
    EXPECT_EQ(qEnvironmentVariable("PGPASSFILE"), library) << "the trial's file is still the library's";
    EXPECT_TRUE(tryPasswordThenKeep(kept, address, QStringLiteral("RIGHT-ONE"), server("RIGHT-ONE")));
    EXPECT_EQ(folder.read("pgpass"), "10.0.0.5:5433:stridemark:stridemark_desk_bar:RIGHT-ONE\n");
}

} // namespace
} // namespace stridemark
