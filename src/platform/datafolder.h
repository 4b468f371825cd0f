#pragma once

#include <QString>

namespace stridemark {

// The per-user data folder of the program (on Linux ~/.local/share/Stridemark3/),
// always ending with the separator.
QString defaultDataFolder();

// A folder given on the command line, made absolute and ended with the separator.
QString normalizedFolder(const QString& folder);

// The two default answers of the first-run dialogue; joined they give the
// default data folder: the home folder and the rest of the path, or, for a
// folder outside the home folder, its parent and its own name.
struct FolderAnswers {
    QString drive;
    QString directory;
};
FolderAnswers folderAnswers(const QString& defaultFolder);

} // namespace stridemark
