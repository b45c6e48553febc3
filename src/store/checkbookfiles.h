// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a checkbook directory: where a typed directory lies, whether
// it can hold a checkbook, the write test, making a directory for a new
// checkbook, creating a table shaped like an open one, and the two tables of
// the default checkbook that comes with the program.
#pragma once

#include "tables/fields.h"

#include <QList>
#include <QPair>
#include <QString>

class TTable;

// The file names of a checkbook's two tables (matched without case).
inline QString ScheckFileName() { return QStringLiteral("SCHECK.DB"); }
inline QString ScheckarFileName() { return QStringLiteral("SCHECKAR.DB"); }

// The longest checkbook directory the settings file keeps whole.
constexpr qsizetype MaxCheckbookDirectoryLength = 255;

// The directory that a typed path names, absolute and cleaned (no ".", no
// "..", no doubled or trailing "/"; the root stays "/"): a leading "~" alone
// or before "/" stands for home, a relative path is taken relative to base.
// Letter case stays as typed. Empty for an empty text. A server's
// connection text (IsServerLocation) stays the text, trimmed.
QString ResolveCheckbookDirectory(const QString &typed, const QString &base, const QString &home);

// The message for a typed text that holds a control character (a line
// feed, a carriage return, a tab, ...): such a text names no place a person
// can see, and would break the lines of the settings file. Empty otherwise;
// it says nothing else about the text, whatever it names.
QString ControlCharacterProblem(const QString &text);

// Why directory cannot be a checkbook directory, as the message for the
// user; empty when nothing speaks against it (ControlCharacterProblem
// first). A directory that does not exist is no problem here (it may be
// created). A connection text is refused when it carries a password or
// libpq cannot read it.
QString CheckbookDirectoryProblem(const QString &directory);

// Whether directory holds the check table SCHECK.DB, in any letter case; for
// a connection text, whether its database holds the check table (raising
// the engine's message when the server cannot be reached).
bool HasCheckbook(const QString &directory);

// Creates directory/DIRTST.TST (replacing whatever is there under that
// name, a link or a FIFO too, without opening it), writes one byte of value
// 1, closes and deletes it. False, without a message, when creating or
// writing failed; a file that was created then stays.
bool DirectoryWritable(const QString &directory);
// Tries to create directory (a failure is not reported), then the write test.
bool MakeCheckbookDirectory(const QString &directory);

// On newTbl: reads the source's index definitions afresh, closes newTbl,
// points it at directory / fileName, gives it the source's field and index
// definitions and creates the table, replacing one of that name; closes it.
void CreateTableLike(TTable &newTbl, TTable &source, const QString &directory, const QString &fileName);
// The same, with all stored records of source in the new table (a record
// whose key is there already updates it).
void CreateTableLikeWithRows(TTable &newTbl, TTable &source, const QString &directory, const QString &fileName);

// The layouts of SCHECK.DB and SCHECKAR.DB.
QList<TFieldDef> ScheckFieldDefs();
QList<TIndexDef> ScheckIndexDefs();
QList<TFieldDef> ScheckarFieldDefs();
QList<TIndexDef> ScheckarIndexDefs();

// The check types of the default checkbook, type 1 first.
QList<QPair<int, QString>> DefaultCheckTypes();

// Lays out the default checkbook in directory: an empty SCHECK.DB unless one
// holding checks is there, and SCHECKAR.DB with the default types unless one
// is there. Returns what it did, one line per file, for the build's log.
QStringList CreateDefaultCheckbook(const QString &directory);
