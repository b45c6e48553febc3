// SPDX-License-Identifier: GPL-3.0-or-later
// How the engine finds table files and names their tables.
#include "tables/engine.h"

#include "base/errorsink.h"
#include "base/filenames.h"

#include <QCoreApplication>
#include <QFileInfo>

// Finds table files, derives names from text and queues error messages. FindTableFile searches the
// directory that TableDirectory resolves; ReportAfterOperation and the lambda it posts to the
// event loop share g_pendingReports, which holds the messages still waiting.
QString TableDirectory(const QString &databaseName)
{
    return databaseName.isEmpty() ? QStringLiteral(".") : databaseName;
}

QString FindTableFile(const QString &directory, const QString &fileName)
{
    const QString path = FindFileNoCase(TableDirectory(directory), fileName);
    // A FIFO or a device under the name is found, and refused when opened.
    if (path.isEmpty() || !QFileInfo::exists(path) || QFileInfo(path).isDir())
        return QString();
    return path;
}

QString TableNameOfFile(const QString &fileName)
{
    QString base = QFileInfo(fileName).fileName();
    const qsizetype dot = base.indexOf(u'.');
    // Cuts at the first dot: a.b.db gives A. A name that starts with a dot is kept whole.
    if (dot > 0)
        base.truncate(dot);
    base = base.toLower();
    if (!base.isEmpty())
        base[0] = base.at(0).toUpper();
    return base;
}

QStringList SplitFieldNames(const QString &fields)
{
    QStringList list;
    for (const QString &part : fields.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            list.append(name);
    }
    return list;
}

namespace {

QStringList g_pendingReports;

} // namespace

void ReportAfterOperation(const QString &message)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application there is no event loop to deliver the message, and it is dropped.
    if (!app || g_pendingReports.contains(message))
        return;
    g_pendingReports.append(message);
    QMetaObject::invokeMethod(
        app,
        [message] {
            // Taken off the list first, so that the same message raised during ReportError is
            // queued again.
            g_pendingReports.removeAll(message);
            ReportError(message);
        },
        Qt::QueuedConnection);
}
