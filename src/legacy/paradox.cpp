// SPDX-License-Identifier: GPL-3.0-or-later
// The Paradox table reader: checks first, values second. Every offset is
// tested against the bytes at hand before it is read, and the block chain
// is walked with a mark per block, so a damaged file ends in a refusal.
#include "legacy/paradox.h"

#include "legacy/codepages.h"

#include "base/fileio.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>

#include <cmath>
#include <cstring>
#include <set>

namespace {

// Day 1 of the format is 1 January of the year 1.
constexpr qint64 JulianDayOfDayZero = 1721425;

// A plain char may be signed, and 0xFF would then widen to -1. The index is not tested here:
// callers check the range first.
quint8 u8(const QByteArray &b, qsizetype at)
{
    return static_cast<quint8>(b[at]);
}

// Header and block heads are little-endian: the bytes 00 08 give 0x0800 = 2048.
quint16 u16le(const QByteArray &b, qsizetype at)
{
    return static_cast<quint16>(u8(b, at) | (u8(b, at + 1) << 8));
}

quint32 u32le(const QByteArray &b, qsizetype at)
{
    return static_cast<quint32>(u16le(b, at)) | (static_cast<quint32>(u16le(b, at + 2)) << 16);
}

// Record values are big-endian, unlike the header numbers, so the first byte ends up as the
// highest.
quint64 beUnsigned(const char *p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

bool allZero(const char *p, int size)
{
    for (int i = 0; i < size; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// A stored integer: big-endian with the sign bit flipped.
qint64 storedInteger(const char *p, int size)
{
    const quint64 top = quint64(1) << (size * 8 - 1);
    // Two bytes 80 01 become 0x8001 ^ 0x8000 = 1. 7F FF becomes 0xFFFF, whose top bit is set, so
    // 65536 is subtracted and the result is -1.
    const quint64 v = beUnsigned(p, size) ^ top;
    // Two's complement of the field's width.
    return (v & top) ? static_cast<qint64>(v) - static_cast<qint64>(top << 1) : static_cast<qint64>(v);
}

// A stored double: big-endian; positive values have the sign bit flipped,
// negative ones every bit inverted.
double storedDouble(const char *p)
{
    quint64 v = beUnsigned(p, 8);
    // 1.0 is stored as BFF0000000000000; its top bit is set, and clearing it gives
    // 3FF0000000000000. -1.0 is stored as 400FFFFFFFFFFFFF; its top bit is clear, and inverting
    // every bit gives BFF0000000000000.
    if (v & (quint64(1) << 63))
        v &= ~(quint64(1) << 63);
    else
        v = ~v;
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// The fixed record size of a type; 0 for the types whose size the header
// gives.
int fixedSize(quint8 type)
{
    switch (type) {
    case ParadoxType::Date:
    case ParadoxType::Long:
    case ParadoxType::Time:
    case ParadoxType::AutoInc:
        return 4;
    case ParadoxType::Short:
        return 2;
    case ParadoxType::Money:
    case ParadoxType::Number:
    case ParadoxType::Timestamp:
        return 8;
    case ParadoxType::Logical:
        return 1;
    case ParadoxType::Bcd:
        return 17;
    default:
        return 0;
    }
}

bool knownType(quint8 type)
{
    switch (type) {
    case ParadoxType::Alpha:
    case ParadoxType::Date:
    case ParadoxType::Short:
    case ParadoxType::Long:
    case ParadoxType::Money:
    case ParadoxType::Number:
    case ParadoxType::Logical:
    case ParadoxType::Memo:
    case ParadoxType::Blob:
    case ParadoxType::FormattedMemo:
    case ParadoxType::Ole:
    case ParadoxType::Graphic:
    case ParadoxType::Time:
    case ParadoxType::Timestamp:
    case ParadoxType::AutoInc:
    case ParadoxType::Bcd:
    case ParadoxType::Bytes:
        return true;
    default:
        return false;
    }
}

bool isBlob(quint8 type)
{
    // The range test holds only while the types from Memo to Graphic have adjoining numbers in
    // ParadoxType.
    return type >= ParadoxType::Memo && type <= ParadoxType::Graphic;
}

// The checks fail with their reason; the caller words the message.
struct NotATable {
    // Only a clause, without file name or full stop: refusal() puts both around it, while
    // IsParadoxTable hands it out bare.
    QString reason;
};

[[noreturn]] void refuse(const QString &reason)
{
    throw NotATable{reason};
}

// Parses one table in a single pass. It keeps references to the bytes and the file name, so both
// must outlive it, and read() moves the result out, so each Reader serves one call.
class Reader {
public:
    Reader(const ParadoxFile &file, const QString &fileName) : m_b(file.bytes), m_size(file.size), m_fileName(fileName)
    {
    }

    ParadoxTable read(bool values);

private:
    void readHeader();
    void readFields();
    void readNames();
    void walkBlocks(bool values);
    QVariant value(const ParadoxField &field, const char *p) const;
    QString text(const char *p, qsizetype length, bool forName) const;

    const QByteArray &m_b;
    const qint64 m_size; // of the file, which m_b may hold only the head of
    const QString &m_fileName;
    ParadoxTable m_t;
    int m_recordSize = 0;
    int m_headerSize = 0;
    int m_fileBlocks = 0;
    int m_firstBlock = 0;
    int m_blockBytes = 0;
    int m_fieldCount = 0;
    // Null when there is no table for the code page; text() then accepts ASCII only, apart from
    // field names.
    const char16_t *m_upperHalf = nullptr;
};

// The order is fixed: the header gives the field count and sizes, the field list proves the record
// size, and the block walk relies on both. With values false the same checks run but nothing is
// decoded.
ParadoxTable Reader::read(bool values)
{
    readHeader();
    readFields();
    readNames();
    walkBlocks(values);
    return std::move(m_t);
}

void Reader::readHeader()
{
    const qint64 size = m_size;
    // 0x78 bytes cover each fixed offset read below, the highest being the code page at 0x6A, so
    // those reads need no tests of their own.
    if (size < 0x78)
        refuse(QStringLiteral("die Datei ist mit %1 Bytes kürzer als der Kopf einer Tabelle").arg(size));
    if (m_b.size() < 0x78)
        refuse(QStringLiteral("die Datei wurde beim Lesen kürzer"));
    if (m_b.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        refuse(QStringLiteral("sie ist eine SQLite-Datenbank"));
    m_recordSize = u16le(m_b, 0x00);
    m_headerSize = u16le(m_b, 0x02);
    m_t.fileType = u8(m_b, 0x04);
    m_t.blockSizeKiB = u8(m_b, 0x05);
    m_t.headerRecords = u32le(m_b, 0x06);
    m_fileBlocks = u16le(m_b, 0x0C);
    m_firstBlock = u16le(m_b, 0x0E);
    m_fieldCount = u16le(m_b, 0x21);
    m_t.keyFields = u16le(m_b, 0x23);
    const quint32 encryption = u32le(m_b, 0x25);
    m_t.version = u8(m_b, 0x39);
    m_t.nextAutoIncrement = u32le(m_b, 0x49);

    if (m_t.fileType == 1 || (m_t.fileType >= 3 && m_t.fileType <= 8))
        refuse(QStringLiteral("sie ist eine Indexdatei (Dateityp %1)").arg(m_t.fileType));
    if (m_t.fileType != 0 && m_t.fileType != 2)
        refuse(QStringLiteral("der Dateityp %1 ist unbekannt").arg(m_t.fileType));
    if (m_t.version < 3 || m_t.version > 12)
        refuse(QStringLiteral("die Versionsnummer %1 ist unbekannt").arg(m_t.version));
    switch (m_t.blockSizeKiB) {
    case 1: case 2: case 3: case 4: case 8: case 16: case 32:
        break;
    default:
        refuse(QStringLiteral("die Blockgröße %1 KiB ist unbekannt").arg(m_t.blockSizeKiB));
    }
    m_blockBytes = m_t.blockSizeKiB * 1024;
    if (m_headerSize == 0 || m_headerSize % 0x800 != 0)
        refuse(QStringLiteral("die Kopfgröße %1 ist kein Vielfaches von 2048").arg(m_headerSize));
    if (m_headerSize > size)
        refuse(QStringLiteral("der Kopf (%1 Bytes) ist größer als die Datei (%2 Bytes)").arg(m_headerSize).arg(size));
    if (m_fieldCount < 1 || m_fieldCount > 255)
        refuse(QStringLiteral("die Zahl der Felder (%1) liegt nicht zwischen 1 und 255").arg(m_fieldCount));
    // A header of 2048 bytes and blocks of 4096 fit a file of 10240 bytes: 8192 remain, exactly
    // two blocks.
    if ((size - m_headerSize) % m_blockBytes != 0)
        refuse(QStringLiteral("nach dem Kopf folgen %1 Bytes, keine ganze Zahl von Blöcken zu %2 Bytes")
                   .arg(size - m_headerSize)
                   .arg(m_blockBytes));
    const qsizetype blocksInFile = (size - m_headerSize) / m_blockBytes;
    // Together with the next test this makes the file exactly header plus named blocks. walkBlocks
    // depends on that: it checks a block's number, not its byte offsets.
    if (m_fileBlocks > blocksInFile)
        refuse(QStringLiteral("der Kopf nennt %1 Blöcke, die Datei hält %2").arg(m_fileBlocks).arg(blocksInFile));
    if (m_fileBlocks < blocksInFile)
        refuse(QStringLiteral("nach den %1 Blöcken, die der Kopf nennt, folgen noch %2 Bytes")
                   .arg(m_fileBlocks)
                   .arg((blocksInFile - m_fileBlocks) * m_blockBytes));
    // Only now is the rest of the file needed; it was read as the header
    // names it.
    if (m_b.size() != size)
        refuse(QStringLiteral("die Datei wurde beim Lesen kürzer"));

    const bool extended = m_t.version >= 5;
    if (extended) {
        const quint32 realEncryption = u32le(m_b, 0x5C);
        // From version 5 on the word at 0x25 may also hold the marker 0xFF00FF00, and the word at
        // 0x5C decides; older versions have only the first one.
        if (realEncryption != 0 || (encryption != 0 && encryption != 0xFF00FF00u))
            refuse(QStringLiteral("sie ist verschlüsselt"));
        m_t.codePage = u16le(m_b, 0x6A);
    } else {
        if (encryption != 0)
            refuse(QStringLiteral("sie ist verschlüsselt"));
        m_t.codePage = 0;
    }
    // Tables of the DOS days that name no code page were written in 437.
    m_upperHalf = CodePageUpperHalf(m_t.codePage == 0 ? 437 : m_t.codePage);
}

void Reader::readFields()
{
    // The list holds two bytes per field, type then size, and starts later in versions with the
    // longer header. readNames must use the same start.
    const int listAt = m_t.version >= 5 ? 0x78 : 0x58;
    if (listAt + 2 * m_fieldCount > m_headerSize)
        refuse(QStringLiteral("die Feldliste reicht über den Kopf hinaus"));
    int sum = 0;
    for (int i = 0; i < m_fieldCount; ++i) {
        ParadoxField field;
        field.type = u8(m_b, listAt + 2 * i);
        const int declared = u8(m_b, listAt + 2 * i + 1);
        if (!knownType(field.type))
            refuse(QStringLiteral("Feld %1 hat den unbekannten Typ %2").arg(i + 1).arg(field.type));
        const int fixed = fixedSize(field.type);
        if (field.type == ParadoxType::Bcd) {
            // The header gives the digits after the point; the record holds 17 bytes.
            if (declared > 32)
                refuse(QStringLiteral("Feld %1 (BCD) hat %2 Nachkommastellen").arg(i + 1).arg(declared));
            field.size = fixed;
        } else if (fixed != 0) {
            if (declared != fixed)
                refuse(QStringLiteral("Feld %1 vom Typ %2 hat die Größe %3 statt %4")
                           .arg(i + 1)
                           .arg(field.letter())
                           .arg(declared)
                           .arg(fixed));
            field.size = fixed;
        } else {
            // A memo, blob or graphic field takes up at least 10 bytes of the record; its contents
            // are not read, but its size is needed to find the fields after it.
            const int least = isBlob(field.type) ? 10 : 1;
            if (declared < least)
                refuse(QStringLiteral("Feld %1 vom Typ %2 hat die Größe %3").arg(i + 1).arg(field.letter()).arg(declared));
            field.size = declared;
        }
        sum += field.size;
        m_t.fields.append(field);
    }
    // This equality is what lets walkBlocks add up field sizes without leaving the record. It also
    // rules out a record size of 0, by which the block walk divides.
    if (sum != m_recordSize || m_recordSize == 0)
        refuse(QStringLiteral("die Felder ergeben %1 Bytes je Satz, der Kopf nennt %2").arg(sum).arg(m_recordSize));
    // Each block begins with 6 bytes of its own: the next block's number at 0, another word at 2
    // and the last record's offset at 4.
    if (m_recordSize > m_blockBytes - 6)
        refuse(QStringLiteral("ein Satz von %1 Bytes passt in keinen Block von %2 Bytes").arg(m_recordSize).arg(m_blockBytes));
}

void Reader::readNames()
{
    const int listAt = m_t.version >= 5 ? 0x78 : 0x58;
    const int tableNameLength = m_t.version >= 12 ? 261 : 79;
    // Between the field list and the names lie 4 bytes, 4 more per field, and the table name in a
    // fixed width. For version 5 with 3 fields the names start at 120 + 6 + 4 + 12 + 79 = 221.
    qsizetype at = listAt + 2 * m_fieldCount + 4 + 4 * m_fieldCount + tableNameLength;
    for (ParadoxField &field : m_t.fields) {
        qsizetype end = at;
        while (end < m_headerSize && m_b[end] != 0)
            ++end;
        // No zero byte came before the header's end, or the previous name already used its last
        // byte.
        if (end >= m_headerSize)
            refuse(QStringLiteral("die Feldnamen reichen über den Kopf hinaus"));
        if (end == at)
            refuse(QStringLiteral("ein Feld hat keinen Namen"));
        // Names are decoded even in an unsupported code page, so that checking a table does not
        // raise an error over a name.
        field.name = text(m_b.constData() + at, end - at, true);
        at = end + 1;
    }
}

void Reader::walkBlocks(bool values)
{
    std::set<int> seen;
    // Blocks count from 1 and 0 ends the chain, so a first block of 0 is a valid table without
    // rows.
    for (int block = m_firstBlock; block != 0;) {
        if (block > m_fileBlocks)
            refuse(QStringLiteral("die Blockkette führt zu Block %1, benutzt sind %2").arg(block).arg(m_fileBlocks));
        // Without the record of visited blocks a chain leading back to itself would loop forever,
        // adding rows each time.
        if (!seen.insert(block).second)
            refuse(QStringLiteral("die Blockkette kehrt zu Block %1 zurück").arg(block));
        const qsizetype start = m_headerSize + qsizetype(block - 1) * m_blockBytes;
        const int next = u16le(m_b, start);
        // The offset counts from the end of the 6-byte block head and is signed: a negative value,
        // such as FFCE = -50, marks a block without records.
        const auto lastOffset = static_cast<qint16>(u16le(m_b, start + 4));
        ++m_t.blocksWalked;
        if (lastOffset < 0) {
            ++m_t.emptyBlocks;
        } else {
            // The offset must fall on a record boundary and the whole last record must lie inside
            // the block; only then are the record pointers below within the bytes.
            if (lastOffset % m_recordSize != 0 || 6 + lastOffset + m_recordSize > m_blockBytes)
                refuse(QStringLiteral("Block %1 nennt %2 als Stelle seines letzten Satzes").arg(block).arg(lastOffset));
            // The offset names the last record's start, hence the + 1: with records of 50 bytes,
            // 100 means three records and 0 means one.
            const int records = lastOffset / m_recordSize + 1;
            for (int r = 0; r < records; ++r) {
                const char *record = m_b.constData() + start + 6 + qsizetype(r) * m_recordSize;
                std::vector<QVariant> row;
                if (values) {
                    row.reserve(static_cast<size_t>(m_t.fields.size()));
                    int offset = 0;
                    for (const ParadoxField &field : std::as_const(m_t.fields)) {
                        row.push_back(value(field, record + offset));
                        offset += field.size;
                    }
                }
                // A row is added even when values is false, left empty, so the number of rows is
                // right either way.
                m_t.rows.push_back(std::move(row));
            }
        }
        block = next;
    }
}

QString Reader::text(const char *p, qsizetype length, bool forName) const
{
    // Bytes below 0x80 are taken as ASCII in any code page, so only a higher byte makes the text
    // undecodable. For a value that is an error of its own, not a refusal of the table.
    if (!m_upperHalf) {
        for (qsizetype i = 0; i < length; ++i) {
            if (static_cast<unsigned char>(p[i]) >= 0x80) {
                if (forName)
                    return QString::fromLatin1(p, length);
                throw EParadoxError(QStringLiteral("Die Tabelle '%1' ist in der Codepage %2 geschrieben; gelesen werden "
                                                   "nur die Codepages 437, 850 und 1252.")
                                        .arg(m_fileName)
                                        .arg(m_t.codePage));
            }
        }
        return QString::fromLatin1(p, length);
    }
    return DecodeCodePage(p, length, m_upperHalf);
}

QVariant Reader::value(const ParadoxField &field, const char *p) const
{
    // All zero bytes mean a blank field. A real zero differs, because the flipped sign bit makes a
    // Short 0 the bytes 80 00 and a Logical false the byte 80.
    if (!field.readable() || allZero(p, field.size))
        return QVariant();
    switch (field.type) {
    case ParadoxType::Alpha:
        // A text that fills the field has no closing zero byte, so the search for one stops at the
        // field size.
        return text(p, qstrnlen(p, static_cast<size_t>(field.size)), false);
    case ParadoxType::Date: {
        const qint64 day = storedInteger(p, 4);
        // Day 1 becomes Julian day 1721426, which is 1 January of the year 1. A day outside
        // QDate's range yields a blank value, not an error.
        const QDate date = QDate::fromJulianDay(day + JulianDayOfDayZero);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case ParadoxType::Short:
        return static_cast<int>(storedInteger(p, 2));
    case ParadoxType::Long:
    case ParadoxType::AutoInc:
        return static_cast<int>(storedInteger(p, 4));
    case ParadoxType::Money:
    case ParadoxType::Number:
        return storedDouble(p);
    case ParadoxType::Logical: {
        const auto b = static_cast<unsigned char>(*p);
        if (b == 0x80 || b == 0x81)
            return b == 0x81;
        return QVariant();
    }
    case ParadoxType::Time: {
        const qint64 ms = storedInteger(p, 4);
        if (ms < 0 || ms >= 86400000)
            return QVariant();
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    }
    case ParadoxType::Timestamp: {
        const double ms = storedDouble(p);
        // The limit comes before the cast to an integer, which is undefined for NaN, infinities
        // and values too large for 64 bits.
        if (!std::isfinite(ms) || std::fabs(ms) > 1e15)
            return QVariant();
        const auto whole = static_cast<qint64>(std::floor(ms));
        // Integer division cuts towards zero, so negative values are rounded down by hand. For -1
        // the day is -1 and the time -1 + 86400000 = 86399999 ms, the last millisecond of that
        // day; the time thus never gets negative.
        const qint64 day = whole >= 0 ? whole / 86400000 : -((-whole + 86399999) / 86400000);
        const QDate date = QDate::fromJulianDay(day + JulianDayOfDayZero);
        const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(whole - day * 86400000));
        if (!date.isValid())
            return QVariant();
        return QDateTime(date, time, Qt::UTC);
    }
    default:
        return QVariant();
    }
}

QString refusal(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Die Datei '%1' ist keine Paradox-Tabelle: %2.").arg(fileName, reason);
}

} // namespace

QChar ParadoxField::letter() const
{
    switch (type) {
    case ParadoxType::Alpha: return u'A';
    case ParadoxType::Date: return u'D';
    case ParadoxType::Short: return u'S';
    case ParadoxType::Long: return u'I';
    case ParadoxType::Money: return u'$';
    case ParadoxType::Number: return u'N';
    case ParadoxType::Logical: return u'L';
    case ParadoxType::Memo: return u'M';
    case ParadoxType::Blob: return u'B';
    case ParadoxType::FormattedMemo: return u'F';
    case ParadoxType::Ole: return u'O';
    case ParadoxType::Graphic: return u'G';
    case ParadoxType::Time: return u'T';
    case ParadoxType::Timestamp: return u'@';
    case ParadoxType::AutoInc: return u'+';
    case ParadoxType::Bcd: return u'#';
    case ParadoxType::Bytes: return u'Y';
    default: return u'?';
    }
}

bool ParadoxField::readable() const
{
    // The excluded types still count in the record layout; value() returns null for them.
    return !isBlob(type) && type != ParadoxType::Bcd && type != ParadoxType::Bytes;
}

QString ParadoxTable::versionText() const
{
    if (version == 3)
        return QStringLiteral("Paradox 3.0");
    if (version == 4)
        return QStringLiteral("Paradox 3.5");
    // Reached with 5 to 9, as 3 and 4 are handled above; 10 and 11 come next, and what is left for
    // the last line in a table that was read is 12.
    if (version <= 9)
        return QStringLiteral("Paradox 4.x");
    if (version <= 11)
        return QStringLiteral("Paradox 5.x");
    return QStringLiteral("Paradox 7.x");
}

int ParadoxTable::fieldIndex(const QString &name) const
{
    // The first match wins when two names differ only in case; -1 means there is no such field.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

ParadoxTable ReadParadoxTable(const ParadoxFile &file, const QString &fileName)
{
    try {
        // Only NotATable is reworded here. The code page error from text() already has its full
        // message and passes through unchanged.
        return Reader(file, fileName).read(true);
    } catch (const NotATable &no) {
        throw EParadoxError(refusal(fileName, no.reason));
    }
}

ParadoxTable ReadParadoxTable(const QByteArray &bytes, const QString &fileName)
{
    // The bytes count as the whole file. The temporary ParadoxFile lives until the call returns,
    // which is long enough for the Reader's reference to it.
    return ReadParadoxTable(ParadoxFile{bytes, bytes.size()}, fileName);
}

// Checks the structure without decoding values, so a table in an unsupported code page passes here
// and can still fail in ReadParadoxTable. reason is left untouched on success.
bool IsParadoxTable(const ParadoxFile &file, QString *reason)
{
    const QString none;
    try {
        Reader(file, none).read(false);
        return true;
    } catch (const NotATable &no) {
        if (reason)
            *reason = no.reason;
        return false;
    }
}

bool IsParadoxTable(const QByteArray &bytes, QString *reason)
{
    return IsParadoxTable(ParadoxFile{bytes, bytes.size()}, reason);
}

QByteArray ReadTableFile(const QString &path)
{
    return ReadRegularFile(path, MaxParadoxFileBytes);
}

ParadoxFile ReadParadoxFile(const QString &path)
{
    // The header's first bytes say how large the table is; the rest is read
    // only when the file is that large, and never more. A header that names
    // no sizes, or a file of another size, is refused on these bytes.
    ParadoxFile file;
    file.bytes = ReadRegularFile(path, 0x78, OverLimit::Truncate);
    // For a file shorter than the head, the bytes read are the size, and readHeader refuses it by
    // that number.
    file.size = file.bytes.size() < 0x78 ? file.bytes.size() : QFileInfo(path).size();
    if (file.bytes.size() < 0x78)
        return file;
    const int headerSize = u16le(file.bytes, 0x02);
    const int blockKiB = u8(file.bytes, 0x05);
    const int fileBlocks = u16le(file.bytes, 0x0C);
    // Returning just the head is enough here: readHeader meets the same values and words the
    // refusal.
    if (headerSize == 0 || headerSize % 0x800 != 0 || blockKiB == 0 || blockKiB > 32)
        return file;
    // Header 2048, 2 blocks of 4 KiB: 2048 + 2 * 4 * 1024 = 10240. If the file shrinks before the
    // second read, readHeader notices that bytes and size differ.
    const qint64 named = qint64(headerSize) + qint64(fileBlocks) * blockKiB * 1024;
    if (file.size == named)
        file.bytes = ReadRegularFile(path, named, OverLimit::Truncate);
    return file;
}

bool IsParadoxFile(const QString &path, QString *reason)
{
    try {
        return IsParadoxTable(ReadParadoxFile(path), reason);
    } catch (const EInOutError &error) {
        // A file that cannot be read counts as no Paradox table, with the read error's message as
        // the reason, so callers need not catch that error.
        if (reason)
            *reason = error.message();
        return false;
    }
}
