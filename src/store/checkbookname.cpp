// SPDX-License-Identifier: GPL-3.0-or-later
// The names of a checkbook's location.
#include "store/checkbookname.h"

#include "tables/backend.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

bool isUri(const QString &location)
{
    return location.contains(QStringLiteral("://"));
}

// The value of key in a text of key=value pairs separated by blanks, the
// value perhaps in single quotes.
QString conninfoValue(const QString &text, const QString &key)
{
    static const QRegularExpression pair(QStringLiteral("(\\w+)\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|\\S*)"));
    for (auto it = pair.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = m.captured(2);
        if (value.startsWith(u'\'') && value.endsWith(u'\'') && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QString();
}

} // namespace

QString CheckbookShortName(const QString &location)
{
    const QString text = location.trimmed();
    if (!IsServerLocation(text)) {
        QString directory = text;
        while (directory.size() > 1 && directory.endsWith(u'/'))
            directory.chop(1);
        const qsizetype slash = directory.lastIndexOf(u'/');
        return slash < 0 || directory == QStringLiteral("/") ? directory : directory.mid(slash + 1);
    }
    if (!isUri(text)) {
        const QString database = conninfoValue(text, QStringLiteral("dbname"));
        return database.isEmpty() ? conninfoValue(text, QStringLiteral("service")) : database;
    }
    // postgresql://user@host:port/database?parameters: the path's name,
    // else a dbname parameter, else the hosts.
    const qsizetype authority = text.indexOf(QStringLiteral("://")) + 3;
    const qsizetype query = text.indexOf(u'?', authority);
    const QString beforeQuery = text.mid(authority, query < 0 ? -1 : query - authority);
    const qsizetype path = beforeQuery.indexOf(u'/');
    QString database = path < 0 ? QString() : QUrl::fromPercentEncoding(beforeQuery.mid(path + 1).toUtf8());
    if (database.isEmpty() && query >= 0) {
        for (const QString &parameter : text.mid(query + 1).split(u'&')) {
            if (parameter.startsWith(QStringLiteral("dbname="), Qt::CaseInsensitive))
                database = QUrl::fromPercentEncoding(parameter.mid(7).toUtf8());
        }
    }
    if (!database.isEmpty())
        return database;
    const QString hosts = path < 0 ? beforeQuery : beforeQuery.left(path);
    return hosts.mid(hosts.lastIndexOf(u'@') + 1);
}

QString CheckbookLocationText(const QString &location)
{
    if (!IsServerLocation(location))
        return location;
    QString text = location.trimmed();
    if (!isUri(text)) {
        static const QRegularExpression password(
            QStringLiteral("\\s*\\bpassword\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|\\S*)"), QRegularExpression::CaseInsensitiveOption);
        return text.remove(password).trimmed();
    }
    // The password of the user part: scheme://user:password@host.
    const qsizetype authority = text.indexOf(QStringLiteral("://")) + 3;
    const qsizetype end = [&] {
        qsizetype stop = text.size();
        for (const QChar c : {u'/', u'?'}) {
            const qsizetype at = text.indexOf(c, authority);
            if (at >= 0)
                stop = qMin(stop, at);
        }
        return stop;
    }();
    const qsizetype at = text.lastIndexOf(u'@', end - 1);
    if (at >= authority) {
        const qsizetype colon = text.indexOf(u':', authority);
        if (colon >= 0 && colon < at)
            text.remove(colon, at - colon);
    }
    // A password among the parameters.
    const qsizetype query = text.indexOf(u'?', authority);
    if (query >= 0) {
        QStringList kept;
        for (const QString &parameter : text.mid(query + 1).split(u'&')) {
            if (!parameter.startsWith(QStringLiteral("password="), Qt::CaseInsensitive))
                kept << parameter;
        }
        text = text.left(query) + (kept.isEmpty() ? QString() : u'?' + kept.join(u'&'));
    }
    return text;
}
