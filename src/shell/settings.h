// SPDX-License-Identifier: GPL-3.0-or-later
// The application state that outlives a run: the program directory, the
// checkbook directory, the two bars and the grid colour, kept in the four
// lines of TALVERO.CFG (beside the executable, or in the user's
// configuration directory when the program is installed).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct AppState {
    QString checkbookDirectory; // no trailing separator
    QString programDirectory;   // no trailing separator; "/" for the root
    // Where TALVERO.CFG lies and where the help is read; the program
    // directory while empty.
    QString settingsDirectory;
    QString filesDirectory;
    bool toolbarShown = true;
    bool navigatorShown = true;
    qint32 gridColour = -6;     // 0..$FFFFFF RGB (red lowest), -(n+1) system colour n
};

// The directory part of an executable's path without its trailing "/"; an
// executable in the root directory gives "/".
QString ProgramDirectoryOf(const QString &executablePath);
// The full path of the running executable.
QString ExecutablePath();

// Sets the program directory, the settings and files directories from the
// executable's path by the mode rule of shell/installation.h, and the
// checkbook directory to the program directory.
void SetProgramDirectory(AppState &state);

// The checkbook a start binds, from the settings read into state: the
// directory they name if it holds a check table, else fallback (an empty
// first line would name the current directory; it counts as none). For a
// directory only, not a server.
QString StartCheckbook(const AppState &state, const QString &fallback);
// The checkbook the next start will bind (its settings read with the
// program directory that setProgramDirectory gives), for a head start on
// reading it; empty for a server or when it cannot be told. Never fails.
QString GuessStartCheckbook(const std::function<void(AppState &)> &setProgramDirectory);

QString SettingsFilePath(const AppState &state);

// Reads TALVERO.CFG as far as it can: the first failure ends the reading
// silently, values read before it are kept. Reports nothing. A file that is
// no regular file (a FIFO, a device) is not opened; of a larger file only
// its first few KiB are read.
void ReadSettings(AppState &state);
// The reading itself, on the file's bytes: the checkbook directory (first
// line, at most 255 characters, after a byte order mark if the file has
// one; empty when it holds a control character), the two bar flags and the
// grid colour.
// Widget-free and without files, so that any bytes can be fed to it.
void ParseSettings(const QByteArray &bytes, AppState &state);
// The bytes WriteSettings writes: directory (an empty line in place of one
// with a control character) and the flags and colour of state, one per
// line; ParseSettings reads them back as they were.
QByteArray SettingsText(const AppState &state, const QString &directory);

// Writes TALVERO.CFG from directory and the flags and colour of state. The
// file is replaced atomically, so a failure leaves the old one whole; the
// failure raises EInOutError with a German message.
void WriteSettings(const AppState &state, const QString &directory);

// The integer rule of the settings file: leading spaces, an optional sign,
// decimal digits or "$" and hexadecimal digits, nothing after, 32-bit range.
bool ParseSettingsInteger(const QString &text, qint32 &value);
