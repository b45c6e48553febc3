// SPDX-License-Identifier: GPL-3.0-or-later
// The names of a checkbook's location. A connection text is named by the
// rules the table engine has for it (tables/serverlocation.h), so that the
// title, the status bar, the check list and every message show a server
// checkbook alike.
#include "store/checkbookname.h"

#include "tables/serverlocation.h"

QString CheckbookShortName(const QString &location)
{
    if (IsServerLocation(location))
        return ServerCheckbookName(location);
    QString directory = location.trimmed();
    while (directory.size() > 1 && directory.endsWith(u'/'))
        directory.chop(1);
    const qsizetype slash = directory.lastIndexOf(u'/');
    return slash < 0 || directory == QStringLiteral("/") ? directory : directory.mid(slash + 1);
}

QString CheckbookLocationText(const QString &location)
{
    return IsServerLocation(location) ? ServerLocationForDisplay(location.trimmed()) : location;
}
