// SPDX-License-Identifier: GPL-3.0-or-later
// Converting a checkbook whose tables are in the old Paradox format into the
// SQLite tables of today: the backup of the old files, both new tables built
// in one transaction under temporary names and renamed into place only when
// both are complete, the restore of the old files on any failure, and the
// report of what was taken over.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What a checkbook directory holds: the two table files (found without
// regard to case) and which of them are Paradox tables.
struct CheckbookFormat {
    QString directory;
    QString scheckPath;   // empty when there is no SCHECK.DB
    QString scheckarPath; // empty when there is no SCHECKAR.DB
    bool scheckParadox = false;
    bool scheckarParadox = false;
    bool scheckSqlite = false;   // begins as an SQLite database does
    bool scheckarSqlite = false;
    // Why a table file that is there is neither an SQLite table nor a
    // readable Paradox table ("Die Datei '...' ist beschädigt: <Grund>.", or
    // that it is no regular file or cannot be read); empty otherwise.
    QString scheckDamage;
    QString scheckarDamage;

    bool anyParadox() const { return scheckParadox || scheckarParadox; }
    // One table is a Paradox table and the other one an SQLite table (left
    // so by a conversion that was cut short, or by copying).
    bool mixed() const;
    // The message of the first damaged table file; empty when none is.
    QString damage() const;
};

CheckbookFormat InspectCheckbook(const QString &directory);

// The backup folder for a conversion at when:
// directory/Paradox-Sicherung-YYYY-MM-DD-hhmmss, with "-2", "-3" ... added
// when that name is taken.
QString BackupFolderFor(const QString &directory, const QDateTime &when);

// The question asked before converting.
QString ConversionQuestion(const CheckbookFormat &format, const QString &backupFolder);

// What became of one table.
struct TableConversion {
    QString fileName;        // SCHECK.DB or SCHECKAR.DB as found
    bool present = false;    // the file is there
    bool converted = false;  // false: it was no Paradox table and stayed
    QString version;         // "Paradox 4.x"
    int codePage = 0;        // as the header names it
    quint32 headerRows = 0;  // the count of the header
    int rowsRead = 0;
    int rowsWritten = 0;
    QStringList skipped;      // "Satz 5: ..." per row left out
    QStringList notTakenOver; // fields of the old table that were not taken over
    QStringList missing;      // fields of today's table the old one lacks
};

struct ConversionResult {
    QString backupFolder;
    QStringList backedUp; // file names copied into the backup folder
    TableConversion scheck;
    TableConversion scheckar;
    QList<int> missingTypes; // type numbers of checks without a type record
    QString report;          // the text of the report and of Umwandlung.txt
};

// The points of a conversion at which a test may make it fail.
enum class ConversionStep { BackupMade, TablesBuilt, ReportWritten, FirstRenamed, BothRenamed };
using ConversionStepHook = std::function<void(ConversionStep)>;

// The name of the report file in the backup folder.
inline QString ConversionReportFileName() { return QStringLiteral("Umwandlung.txt"); }

// Converts the Paradox tables of directory (see the file comment), writing
// the backup into backupFolder, which must not exist yet. A table file that
// is damaged (CheckbookFormat::damage) fails the whole conversion before
// anything is written; what an interrupted conversion left is removed
// first. On failure the
// directory is as it was before (the old files back in place, no temporary
// files, no backup folder) and the error names what failed; only when
// putting the old files back fails as well does the backup stay, and the
// message says where it is.
ConversionResult ConvertCheckbook(const QString &directory, const QString &backupFolder,
                                  const ConversionStepHook &hook = {});
