// SPDX-License-Identifier: GPL-3.0-or-later
// How the engine finds table files and names their tables.
#include "tables/engine.h"

#include "base/filenames.h"

#include <QFileInfo>

QString TableDirectory(const QString &databaseName)
{
    return databaseName.isEmpty() ? QStringLiteral(".") : databaseName;
}

QString FindTableFile(const QString &directory, const QString &fileName)
{
    const QString path = FindFileNoCase(TableDirectory(directory), fileName);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    return path;
}

QString TableNameOfFile(const QString &fileName)
{
    QString base = QFileInfo(fileName).fileName();
    const qsizetype dot = base.indexOf(u'.');
    if (dot > 0)
        base.truncate(dot);
    base = base.toLower();
    if (!base.isEmpty())
        base[0] = base.at(0).toUpper();
    return base;
}
