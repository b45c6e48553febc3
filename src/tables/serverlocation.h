// SPDX-License-Identifier: GPL-3.0-or-later
// Connection texts of checkbooks on a PostgreSQL server as the program
// handles them (what it accepts, keeps and shows of them), and the seam
// through which the table engine asks the user for a server's password.
// IsServerLocation (tables/backend.h) tells a connection text from a
// directory.
#pragma once

#include "tables/backend.h"

#include <QString>

#include <functional>

// --- Connection texts -------------------------------------------------------

// The text as libpq takes it: trimmed, the scheme or "service" in small letters.
QString NormalizedServerLocation(const QString &text);

// Why text cannot be used as a connection text, as the German message for
// the user; empty when nothing speaks against it. A text that carries a
// password (in the URI's user part or as password=) is refused: the
// password belongs into ~/.pgpass or the service file, never into the
// settings file or a window title.
QString ServerLocationProblem(const QString &text);

// The text with any password replaced by "***": what titles, messages and
// logs may show of a connection text.
QString ServerLocationForDisplay(const QString &text);

// The name a checkbook on a server goes by, as a directory checkbook goes by
// its directory's name: the database the text names, else its service, else
// the text as displayed.
QString ServerCheckbookName(const QString &text);

// --- The password seam --------------------------------------------------------

struct TServerPasswordRequest {
    QString server;   // host and port, as messages name the server
    QString database;
    QString user;
    bool again = false; // the last password given was not accepted
};

// Asks the user for the password of a connection; false when the user
// declined. The shell installs a dialog; without one a server that wants a
// password gives its message.
using TServerPasswordPrompt = std::function<bool(const TServerPasswordRequest &request, QString &password)>;
void SetServerPasswordPrompt(TServerPasswordPrompt prompt);

// The passwords given in the prompt live in memory only, one per connection
// text, for as long as the program runs; this forgets them (for tests).
void ForgetServerPasswords();
