// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of a checkbook as CSV that spreadsheets open as columns without
// an import dialog: UTF-8 with a byte order mark, ";" between fields, CR LF
// after every line, quoting by RFC 4180, dates as YYYY-MM-DD, amounts with
// the regional decimal separator and two decimals, and a leading apostrophe
// before a text that a spreadsheet would take for a formula.
#pragma once

#include <QByteArray>
#include <QString>

// The column titles, in their order.
QStringList CsvColumns();

// One field as it goes into the file: quoted when it holds ";", a quote or a
// line break, quotes doubled. guard: a text column, whose value gets a
// leading apostrophe when it begins with "=", "+", "-", "@", a tab or a CR.
QString CsvField(const QString &value, bool guard);

// The amount as the file holds it: two decimals, the regional decimal
// separator, no thousands separator.
QString CsvAmount(double value);

// Every stored check of the checkbook in directory, in the order of the
// check table's ordering indexField ("Ausstelldatum" or "Schecknummer"), as
// the whole CSV file. checks (when given) receives their number. Raises the
// engine's error when a table cannot be read, and says so when the
// checkbook is still in the old Paradox format.
QByteArray ChecksAsCsv(const QString &directory, const QString &indexField, int *checks = nullptr);

// ChecksAsCsv written atomically to file; a failure names the file and the
// reason and leaves an existing file as it was. Returns the number of checks.
int ExportChecksCsv(const QString &directory, const QString &indexField, const QString &file);
