/*
 * Works out the data folder's path and splits it into two parts that join back into it.
 */
#include "datafolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace stridemark {

QString normalizedFolder(const QString& folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

QString defaultDataFolder()
{
    return normalizedFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Stridemark3"));
}

FolderAnswers folderAnswers(const QString& defaultFolder)
{
    QString folder = defaultFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    const QString home = QDir::cleanPath(QDir::homePath());
    // With home /home/x, the folder /home/x/data/ gives "/home/x" and "/data". The added slash
    // keeps /home/xy from counting as inside.
    if (home != QStringLiteral("/") && folder.startsWith(home + QLatin1Char('/')))
        return {home, folder.mid(home.size())};
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    // A folder right under the root, such as /data, stays whole in the second answer.
    if (slash <= 0) return {QString(), folder};
    return {folder.left(slash), folder.mid(slash)};
}

} // namespace stridemark
