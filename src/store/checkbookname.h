// SPDX-License-Identifier: GPL-3.0-or-later
// How the windows name the open checkbook: a short name for the title and
// the whole location for the status bar. A checkbook lies in a directory or
// in a database on a server (a PostgreSQL URI or "service=NAME"); what is
// shown of a connection never holds its password.
#pragma once

#include <QString>

// The directory's last name ("/" for the root), or the checkbook's name on
// the server: the database the text names, else its service, else the
// text without its password.
QString CheckbookShortName(const QString &location);

// The directory as it is, or the connection text with any password (in the
// user part of a URI, as a password parameter, or as password=...) shown
// as "***".
QString CheckbookLocationText(const QString &location);
