// SPDX-License-Identifier: GPL-3.0-or-later
// The commands for scripts, run on the widget-free libraries without a
// display:
//   talvero --convert DIR            converts a Paradox checkbook, prints the report
//   talvero --export-csv DIR|CONNECTION [FILE]  writes the checks as CSV to FILE or stdout
//   talvero --copy-to-server DIR CONNECTION  copies the checkbook into a server
// Each exits 0, or 1 with the reason on standard error.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// Runs the command that argv[1] names, as the program's command line hands
// it over, under a QCoreApplication (never a QApplication), with the
// regional settings of the locale and of the intl.ini in the directory that
// programDirectory names once the application object is there.
int RunTalveroCommand(int argc, char *argv[], const std::function<QString()> &programDirectory);

// The command itself: arguments after the program's name; out and err take
// the text of standard output and standard error.
int RunCommand(const QStringList &arguments, QIODevice &out, QIODevice &err);
