// The desk's password file for the hall's server: its owner's only, one line
// per server, a password kept before for the same server replaced.

#include "../core/tempfolder.h"

#include "platform/serverpassword.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

} // namespace
} // namespace stridemark
