// SPDX-License-Identifier: GPL-3.0-or-later
// How the windows name the open checkbook: a short name for the title and
// the whole location for the status bar. A checkbook lies in a directory or
// in a database on a server (a PostgreSQL URI or "service=NAME"); what is
// shown of a connection never holds its password.
#pragma once

#include <QString>

// The directory's last name ("/" for the root), or the database's name on
// the server (the service's name for "service=NAME").
QString CheckbookShortName(const QString &location);

// The directory as it is, or the connection text without its password (in
// the user part of a URI, as a password parameter, or as password=...).
QString CheckbookLocationText(const QString &location);
