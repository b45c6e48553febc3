// SPDX-License-Identifier: GPL-3.0-or-later
// The command that writes the check list as a PDF file, for scripts and
// without a display:
//   talvero --print-pdf CHECKBOOK FILE [--project PROJECT]
// The checks of CHECKBOOK, bound as the program binds a checkbook, laid out
// with the program directory's SCHECK.lst (or PROJECT) exactly as the
// preview shows them, written to FILE atomically: FILE is either the whole
// list or what it was before. Exits 0, or 1 with a German line on standard
// error.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// Runs it (argv[1] is --print-pdf, as the program's command line hands it
// over) under a QGuiApplication on the offscreen platform, with the
// regional settings of the locale and of the intl.ini in the directory that
// programDirectory names once the application object is there.
int RunPrintPdfCommand(int argc, char *argv[], const std::function<QString()> &programDirectory);

// The command itself, under a running QGuiApplication: the arguments after
// the program's name; out and err take the text of standard output and
// standard error.
int PrintCheckListPdf(const QStringList &arguments, const QString &programDirectory, QIODevice &out, QIODevice &err);
