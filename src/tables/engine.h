// SPDX-License-Identifier: GPL-3.0-or-later
// Settings and helpers of the table engine that are not tied to one dataset:
// how long a read or write waits for a lock, and how table directories and
// files are found and their tables named.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How long a read or write waits for another program's lock before it fails
// (milliseconds). Takes effect for connections opened afterwards.
void SetBusyTimeout(int milliseconds);
int BusyTimeout();

// The directory that a dataset's DatabaseName names: the working directory
// (".") when it is empty.
QString TableDirectory(const QString &databaseName);

// The path of the table file fileName in directory, matched without regard
// to case; the exact spelling wins. Empty when there is none (a directory is
// none; a FIFO or a device is one, which opening refuses).
QString FindTableFile(const QString &directory, const QString &fileName);

// The name of the table that a table file holds: its file name without the
// extension, first letter capital, the rest small (SCHECK.DB holds the
// table Scheck). SQLite matches table names without regard to case.
QString TableNameOfFile(const QString &fileName);

// The field names of an order or index text ("Ausstelldatum;Schecknummer"),
// trimmed, empty parts left out.
QStringList SplitFieldNames(const QString &fields);

// Shows message through the program's error path as soon as the operation
// in progress is over (for failures met where nobody waits for them, a grid
// painting its rows for instance); the same message waiting already is not
// repeated.
void ReportAfterOperation(const QString &message);

// 'YYYY-MM-DD' <-> day number, as every backend stores dates; false when
// the text is no such date.
bool ParseIsoDate(const char *text, int length, double &day);
QByteArray IsoDateText(double day);
