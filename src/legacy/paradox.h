// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the tables of the old desktop database format (Paradox 3.0 to 7):
// the header, the field list and names, the chain of data blocks and the
// values of every field type. A file is taken for a table only when every
// plausibility check holds, since the format has no magic bytes; anything
// else is refused with the reason, whatever its bytes are.
#pragma once

#include "base/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

// The field type codes of the header's field list.
namespace ParadoxType {
enum : quint8 {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};
}

struct ParadoxField {
    QString name;
    quint8 type = 0;
    int size = 0; // bytes in the record

    // The type's letter as the old database desktop showed it (A, D, S, ...).
    QChar letter() const;
    // False for blobs, BCD and bytes: their values are not read.
    bool readable() const;
};

// A whole table as read. Values: a null QVariant for NULL (all bytes zero)
// and for fields that are not read; QString (A), QDate (D), int (S, I, +),
// double ($, N), bool (L), QTime (T), QDateTime in UTC (@).
struct ParadoxTable {
    int fileType = 0;        // 0 keyed, 2 unkeyed
    int version = 0;         // header byte: 3 = 3.0, 4 = 3.5, 5-9 = 4.x, 10-11 = 5.x, 12 = 7.x
    int blockSizeKiB = 0;
    int codePage = 0;        // as the header names it; 0 when it names none
    int keyFields = 0;
    quint32 headerRecords = 0;   // the count the header gives
    quint32 nextAutoIncrement = 0;
    int blocksWalked = 0;
    int emptyBlocks = 0;
    QList<ParadoxField> fields;
    std::vector<std::vector<QVariant>> rows;

    // "Paradox 4.x" and the like, for reports.
    QString versionText() const;
    // The field called name (without regard to case); -1 when there is none.
    int fieldIndex(const QString &name) const;
};

// The file is no Paradox table, or its text cannot be decoded.
class EParadoxError : public Exception {
public:
    using Exception::Exception;
};

// A table file as far as it was read: bytes (all of the file, or only its
// head when the head shows that it is no table) and the file's size.
struct ParadoxFile {
    QByteArray bytes;
    qint64 size = 0;
};

// No table of the format is larger: 65535 blocks of 32 KiB after a header of
// at most 64 KiB.
constexpr qint64 MaxParadoxFileBytes = 65535LL * 32768 + 65536;

// Reads the table in bytes (or in file). Raises EParadoxError "Die Datei
// '<fileName>' ist keine Paradox-Tabelle: <reason>." when a check fails, and
// another EParadoxError when a text holds characters of a code page we have
// no table for. Never reads outside bytes and ends on every input.
ParadoxTable ReadParadoxTable(const QByteArray &bytes, const QString &fileName);
ParadoxTable ReadParadoxTable(const ParadoxFile &file, const QString &fileName);

// Whether bytes (or file) pass every check of a table; reason (when given)
// is set to why not.
bool IsParadoxTable(const QByteArray &bytes, QString *reason = nullptr);
bool IsParadoxTable(const ParadoxFile &file, QString *reason = nullptr);

// Reads the regular file at path as a table is read: its head, and the rest
// only when the file is as large as the head says. EInOutError when it is no
// regular file or cannot be read.
ParadoxFile ReadParadoxFile(const QString &path);
// Reads any file of a table (an index, a blob file) whole for a backup, at
// most MaxParadoxFileBytes; EInOutError as ReadRegularFile raises it.
QByteArray ReadTableFile(const QString &path);
// Whether the file at path is a Paradox table. A file that cannot be read,
// an SQLite file or anything else is not; reason (when given) says why: the
// check that failed, or the message of a file that cannot be read.
bool IsParadoxFile(const QString &path, QString *reason = nullptr);
