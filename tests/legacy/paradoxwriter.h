// SPDX-License-Identifier: GPL-3.0-or-later
// A small writer of Paradox tables for the tests: the same bytes on every
// run, any version from 3.0 to 7, any block size, records spread over a
// chain of blocks whose physical order may differ from the chain, empty
// blocks in the chain. Values are given as the bytes of their fields (see
// the enc* helpers), so a test can also write what no real writer would.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>

#include <cstring>
#include <vector>

namespace pxw {

struct Field {
    QByteArray name; // in the table's code page
    quint8 type;
    int size;        // bytes in the record (for BCD the header gets 2, the record 17)
};

struct Options {
    int version = 9;            // header byte 0x39
    int blockKiB = 1;
    int codePage = 850;         // written for versions from 5 on
    int fileType = 2;
    quint32 nextAutoIncrement = 0;
    int recordsPerBlock = 0;    // 0: as many as fit
    int emptyBlockAt = -1;      // an empty block at this place of the chain
    bool reversePhysical = false; // blocks stored in the file in the reverse order of the chain
    int headerRecordsDelta = 0; // the header's count differs from the records by this
};

inline void putU16(QByteArray &b, int at, quint32 v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void putU32(QByteArray &b, int at, quint32 v)
{
    putU16(b, at, v & 0xFFFF);
    putU16(b, at + 2, v >> 16);
}

inline QByteArray bigEndian(quint64 v, int size)
{
    QByteArray out(size, '\0');
    for (int i = size - 1; i >= 0; --i) {
        out[i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
    return out;
}

inline QByteArray null(int size) { return QByteArray(size, '\0'); }

inline QByteArray encInteger(qint64 value, int size)
{
    const quint64 top = quint64(1) << (size * 8 - 1);
    const quint64 mask = size == 8 ? ~quint64(0) : (top << 1) - 1;
    return bigEndian((static_cast<quint64>(value) & mask) ^ top, size);
}
inline QByteArray encShort(int v) { return encInteger(v, 2); }
inline QByteArray encLong(qint32 v) { return encInteger(v, 4); }

inline QByteArray encDouble(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits = (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
    return bigEndian(bits, 8);
}

inline QByteArray encDate(const QDate &d) { return encLong(static_cast<qint32>(d.toJulianDay() - 1721425)); }
inline QByteArray encLogical(bool v) { return QByteArray(1, static_cast<char>(v ? 0x81 : 0x80)); }
inline QByteArray encAlpha(const QByteArray &text, int size)
{
    QByteArray out = text.left(size);
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}
inline QByteArray encTime(int msecs) { return encLong(msecs); }
inline QByteArray encTimestamp(const QDate &d, int msecs)
{
    return encDouble(static_cast<double>(d.toJulianDay() - 1721425) * 86400000.0 + msecs);
}

// The whole table file.
inline QByteArray writeTable(const QList<Field> &fields, const std::vector<std::vector<QByteArray>> &records,
                             const Options &o = {})
{
    int recordSize = 0;
    for (const Field &f : fields)
        recordSize += f.size;
    const int blockBytes = o.blockKiB * 1024;
    const int fit = (blockBytes - 6) / recordSize;
    const int perBlock = o.recordsPerBlock > 0 ? o.recordsPerBlock : fit;

    // The chain: lists of records, an empty block where asked.
    std::vector<std::vector<int>> chain;
    for (size_t r = 0; r < records.size(); r += static_cast<size_t>(perBlock)) {
        std::vector<int> block;
        for (size_t k = r; k < records.size() && k < r + static_cast<size_t>(perBlock); ++k)
            block.push_back(static_cast<int>(k));
        chain.push_back(block);
    }
    if (o.emptyBlockAt >= 0)
        chain.insert(chain.begin() + std::min<size_t>(static_cast<size_t>(o.emptyBlockAt), chain.size()),
                     std::vector<int>());
    const int blocks = static_cast<int>(chain.size());
    // Block number (from 1) of each place of the chain.
    auto numberOf = [&](int place) { return o.reversePhysical ? blocks - place : place + 1; };

    const bool extended = o.version >= 5;
    const int listAt = extended ? 0x78 : 0x58;
    const int tableNameLength = o.version >= 12 ? 261 : 79;
    QByteArray names;
    for (const Field &f : fields)
        names += f.name + '\0';
    const int namesAt = listAt + 2 * static_cast<int>(fields.size()) + 4 + 4 * static_cast<int>(fields.size())
        + tableNameLength;
    int headerSize = namesAt + static_cast<int>(names.size()) + 2 * static_cast<int>(fields.size()) + 16;
    headerSize = (headerSize + 0x7FF) / 0x800 * 0x800;

    QByteArray h(headerSize, '\0');
    putU16(h, 0x00, static_cast<quint32>(recordSize));
    putU16(h, 0x02, static_cast<quint32>(headerSize));
    h[0x04] = static_cast<char>(o.fileType);
    h[0x05] = static_cast<char>(o.blockKiB);
    putU32(h, 0x06, static_cast<quint32>(static_cast<int>(records.size()) + o.headerRecordsDelta));
    putU16(h, 0x0A, static_cast<quint32>(blocks + 1));
    putU16(h, 0x0C, static_cast<quint32>(blocks));
    putU16(h, 0x0E, static_cast<quint32>(blocks ? numberOf(0) : 0));
    putU16(h, 0x10, static_cast<quint32>(blocks ? numberOf(blocks - 1) : 0));
    putU16(h, 0x21, static_cast<quint32>(fields.size()));
    if (extended)
        putU32(h, 0x25, 0xFF00FF00u);
    h[0x39] = static_cast<char>(o.version);
    putU32(h, 0x49, o.nextAutoIncrement);
    if (extended)
        putU16(h, 0x6A, static_cast<quint32>(o.codePage));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        h[listAt + 2 * static_cast<int>(i)] = static_cast<char>(fields[i].type);
        h[listAt + 2 * static_cast<int>(i) + 1] = static_cast<char>(fields[i].type == 0x17 ? 2 : fields[i].size);
    }
    const QByteArray tableName = "SCHECK";
    h.replace(namesAt - tableNameLength, tableName.size(), tableName);
    h.replace(namesAt, names.size(), names);
    for (qsizetype i = 0; i < fields.size(); ++i)
        putU16(h, namesAt + static_cast<int>(names.size()) + 2 * static_cast<int>(i), static_cast<quint32>(i + 1));

    QByteArray body(blocks * blockBytes, '\0');
    for (int place = 0; place < blocks; ++place) {
        const int number = numberOf(place);
        const int start = (number - 1) * blockBytes;
        QByteArray block(blockBytes, '\0');
        putU16(block, 0, static_cast<quint32>(place + 1 < blocks ? numberOf(place + 1) : 0));
        putU16(block, 2, static_cast<quint32>(place > 0 ? numberOf(place - 1) : 0));
        const int count = static_cast<int>(chain[static_cast<size_t>(place)].size());
        putU16(block, 4, static_cast<quint32>(static_cast<quint16>((count - 1) * recordSize)));
        int at = 6;
        for (int r : chain[static_cast<size_t>(place)]) {
            QByteArray record;
            for (const QByteArray &value : records[static_cast<size_t>(r)])
                record += value;
            block.replace(at, record.size(), record);
            at += recordSize;
        }
        body.replace(start, blockBytes, block);
    }
    return h + body;
}

} // namespace pxw
