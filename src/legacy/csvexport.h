// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of a checkbook as CSV that spreadsheets open as columns without
// an import dialog: UTF-8 with a byte order mark, ";" between fields, CR LF
// after every line, quoting by RFC 4180, dates as YYYY-MM-DD, amounts with
// the regional decimal separator and two decimals, and a leading apostrophe
// before a text that a spreadsheet would take for a formula.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The column titles, in their order.
QStringList CsvColumns();

// Every value goes out as it is stored, also a value another program wrote
// that is no date or no number; the export never fails for one check.

// One field as it goes into the file: quoted when it holds ";", a quote or a
// line break, quotes doubled. guard: a text column, whose value gets a
// leading apostrophe when it begins with "=", "+", "-", "@", a tab or a CR.
QString CsvField(const QString &value, bool guard);

// The amount as the file holds it: two decimals, the regional decimal
// separator, no thousands separator; an amount too large for exact cents in
// the shortest text that reads back as the same number (1e+308, never inf).
QString CsvAmount(double value);

// Every stored check of the checkbook in directory, in the order of the
// check table's ordering indexField ("Ausstelldatum" or "Schecknummer"), as
// the whole CSV file. checks (when given) receives their number, notNumbers
// (when given) a line for each value of a number column (Schecknummer,
// Betrag, Scheck_art) that is no number, written as stored: "Satz 3: Betrag
// „abc“ ist keine Zahl", the checks counted from 1 in the file's order.
// Raises the engine's error when a table cannot be read, and says so when
// the checkbook is still in the old Paradox format.
QByteArray ChecksAsCsv(const QString &directory, const QString &indexField, int *checks = nullptr,
                       QStringList *notNumbers = nullptr);

// ChecksAsCsv written atomically to file; a failure names the file and the
// reason and leaves an existing file as it was. Returns the number of checks.
int ExportChecksCsv(const QString &directory, const QString &indexField, const QString &file,
                    QStringList *notNumbers = nullptr);

// The report's paragraph on notNumbers; empty when there are none. At most
// shown lines are listed, the rest counted.
QString NotNumbersReport(const QStringList &notNumbers, qsizetype shown = 20);
