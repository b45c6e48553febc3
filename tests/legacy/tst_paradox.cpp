// SPDX-License-Identifier: GPL-3.0-or-later
// The Paradox reader: every field type against the fixture writer and
// against bytes pinned from the format descriptions, the code pages, the
// walk along the block chain, every refusal, and tables written by a
// third-party writer.
#include "legacy/codepages.h"
#include "legacy/paradox.h"

#include "paradoxwriter.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <iconv.h>

#ifdef TALVERO_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

using namespace pxw;

namespace {

const QList<Field> AllTypes = {
    {"Text", ParadoxType::Alpha, 12},  {"Tag", ParadoxType::Date, 4},       {"Kurz", ParadoxType::Short, 2},
    {"Lang", ParadoxType::Long, 4},    {"Geld", ParadoxType::Money, 8},     {"Zahl", ParadoxType::Number, 8},
    {"Ja", ParadoxType::Logical, 1},   {"Zeit", ParadoxType::Time, 4},      {"Stempel", ParadoxType::Timestamp, 8},
    {"Lfd", ParadoxType::AutoInc, 4},  {"Notiz", ParadoxType::Memo, 15},    {"Dezimal", ParadoxType::Bcd, 17},
    {"Roh", ParadoxType::Bytes, 3},
};

// Three records: ordinary values, negatives and extremes, all NULL.
std::vector<std::vector<QByteArray>> AllTypesRecords()
{
    return {
        {encAlpha("Miete", 12), encDate(QDate(1996, 5, 4)), encShort(1), encLong(123456), encDouble(750.50),
         encDouble(3.25), encLogical(true), encTime(13 * 3600000 + 5 * 60000 + 7000),
         encTimestamp(QDate(1997, 1, 31), 8 * 3600000), encLong(1), QByteArray(15, 'm'), QByteArray(17, '\x11'), "xyz"},
        {encAlpha("123456789012", 12), encDate(QDate(1, 1, 1)), encShort(-32767), encLong(-7), encDouble(-12.34),
         encDouble(-0.5), encLogical(false), encTime(0 + 1), encTimestamp(QDate(2026, 12, 20), 86399999),
         encLong(2147483647), null(15), null(17), null(3)},
        {null(12), null(4), null(2), null(4), null(8), null(8), null(1), null(4), null(8), null(4), null(15), null(17),
         null(3)},
    };
}

QVariantList rowOf(const ParadoxTable &t, size_t r)
{
    QVariantList out;
    for (const QVariant &v : t.rows.at(r))
        out << v;
    return out;
}

// A good table to break in the refusal tests: two fields, two blocks.
QByteArray goodTable(int version = 9)
{
    Options o;
    o.version = version;
    o.recordsPerBlock = 2;
    return writeTable({{"Nr", ParadoxType::Long, 4}, {"Name", ParadoxType::Alpha, 6}},
                      {{encLong(1), encAlpha("a", 6)}, {encLong(2), encAlpha("b", 6)}, {encLong(3), encAlpha("c", 6)}}, o);
}

QByteArray patched(QByteArray b, int at, const QByteArray &bytes)
{
    b.replace(at, bytes.size(), bytes);
    return b;
}

QByteArray u16(quint16 v)
{
    QByteArray b(2, '\0');
    putU16(b, 0, v);
    return b;
}

} // namespace

class TestParadox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Our three tables agree with the C library's converters on every byte
    // that the code page assigns.
    void codePagesAgreeWithIconv()
    {
        for (int cp : {437, 850, 1252}) {
            const char16_t *table = CodePageUpperHalf(cp);
            QVERIFY(table);
            iconv_t cd = iconv_open("UTF-16LE", QByteArray("CP" + QByteArray::number(cp)).constData());
            QVERIFY2(cd != reinterpret_cast<iconv_t>(-1), "iconv knows the code page");
            int compared = 0;
            for (int b = 0x80; b <= 0xFF; ++b) {
                char in[1] = {static_cast<char>(b)};
                char16_t out[2] = {0, 0};
                char *inp = in;
                char *outp = reinterpret_cast<char *>(out);
                size_t inLeft = 1, outLeft = sizeof out;
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
                    continue; // unassigned in this code page
                QCOMPARE(QString::number(table[b - 0x80], 16), QString::number(out[0], 16));
                ++compared;
            }
            iconv_close(cd);
            QVERIFY(compared >= 123);
        }
        QVERIFY(!CodePageUpperHalf(852));
    }

    // Bytes from the format descriptions: the writer encodes them so, and
    // the reader decodes a record made of them, not of the writer's output.
    void pinnedBytes()
    {
        QCOMPARE(encDate(QDate(1996, 5, 4)).toHex(' '), QByteArray("80 0b 1e cf"));
        QCOMPARE(encShort(1).toHex(' '), QByteArray("80 01"));
        QCOMPARE(encLong(-7).toHex(' '), QByteArray("7f ff ff f9"));
        QCOMPARE(encDouble(750.50).toHex(' '), QByteArray("c0 87 74 00 00 00 00 00"));
        QVERIFY(encDouble(-12.34).toHex(' ').startsWith("3f d7 51 eb"));
        QCOMPARE(encLogical(true).toHex(), QByteArray("81"));

        const QByteArray record = QByteArray::fromHex("800b1ecf" "8001" "7ffffff9" "c087740000000000" "81");
        Options o;
        QByteArray file = writeTable({{"D", ParadoxType::Date, 4}, {"S", ParadoxType::Short, 2}, {"I", ParadoxType::Long, 4},
                                      {"M", ParadoxType::Money, 8}, {"L", ParadoxType::Logical, 1}},
                                     {{null(4), null(2), null(4), null(8), null(1)}}, o);
        const int headerSize = static_cast<quint8>(file[2]) | (static_cast<quint8>(file[3]) << 8);
        file.replace(headerSize + 6, record.size(), record);
        const ParadoxTable t = ReadParadoxTable(file, QStringLiteral("pin.db"));
        QCOMPARE(rowOf(t, 0), (QVariantList{QDate(1996, 5, 4), 1, -7, 750.50, true}));
        QCOMPARE(QDate(1996, 5, 4).toJulianDay() - 1721425, 728783);
    }

    void decodesEveryType_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("blockKiB");
        QTest::newRow("3.0") << 3 << 1;
        QTest::newRow("3.5") << 4 << 2;
        QTest::newRow("4.x") << 9 << 2;
        QTest::newRow("5.x") << 11 << 4;
        QTest::newRow("7.x") << 12 << 32;
    }
    void decodesEveryType()
    {
        QFETCH(int, version);
        QFETCH(int, blockKiB);
        Options o;
        o.version = version;
        o.blockKiB = blockKiB;
        o.codePage = 1252;
        o.nextAutoIncrement = 17;
        const ParadoxTable t = ReadParadoxTable(writeTable(AllTypes, AllTypesRecords(), o), QStringLiteral("t.db"));
        QCOMPARE(t.version, version);
        QCOMPARE(t.codePage, version >= 5 ? 1252 : 0);
        QCOMPARE(t.fields.size(), AllTypes.size());
        QString letters;
        for (const ParadoxField &f : t.fields)
            letters += f.letter();
        QCOMPARE(letters, QStringLiteral("ADSI$NLT@+M#Y"));
        QCOMPARE(t.fields[11].size, 17);
        QCOMPARE(t.nextAutoIncrement, 17u);
        QCOMPARE(t.rows.size(), size_t(3));
        QCOMPARE(rowOf(t, 0),
                 (QVariantList{QStringLiteral("Miete"), QDate(1996, 5, 4), 1, 123456, 750.50, 3.25, true,
                               QTime(13, 5, 7), QDateTime(QDate(1997, 1, 31), QTime(8, 0), Qt::UTC), 1, QVariant(),
                               QVariant(), QVariant()}));
        QCOMPARE(rowOf(t, 1),
                 (QVariantList{QStringLiteral("123456789012"), QDate(1, 1, 1), -32767, -7, -12.34, -0.5, false,
                               QTime(0, 0, 0, 1), QDateTime(QDate(2026, 12, 20), QTime(23, 59, 59, 999), Qt::UTC),
                               2147483647, QVariant(), QVariant(), QVariant()}));
        for (const QVariant &v : t.rows[2])
            QVERIFY(!v.isValid());
    }

    void decodesUmlautsByCodePage_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("437") << 437 << QByteArray("\x8E" "pfel f\x81r \x99l, \x9A" "bung, Ma\xE1");
        QTest::newRow("850") << 850 << QByteArray("\x8E" "pfel f\x81r \x99l, \x9A" "bung, Ma\xE1");
        QTest::newRow("1252") << 1252 << QByteArray("\xC4" "pfel f\xFCr \xD6l, \xDC" "bung, Ma\xDF");
        // The two DOS pages part at 0x9B..0x9F and above 0xB4.
        QTest::newRow("437 Zeichen") << 437 << QByteArray("\x9B\x9D\xE6\xF8");
        QTest::newRow("850 Zeichen") << 850 << QByteArray("\x9B\x9D\xE6\xF8");
    }
    void decodesUmlautsByCodePage()
    {
        QFETCH(int, codePage);
        QFETCH(QByteArray, bytes);
        static const QHash<QString, QString> expected = {
            {QStringLiteral("437"), QStringLiteral("Äpfel für Öl, Übung, Maß")},
            {QStringLiteral("850"), QStringLiteral("Äpfel für Öl, Übung, Maß")},
            {QStringLiteral("1252"), QStringLiteral("Äpfel für Öl, Übung, Maß")},
            {QStringLiteral("437 Zeichen"), QStringLiteral("¢¥µ°")},
            {QStringLiteral("850 Zeichen"), QStringLiteral("ø\u00D8µ°")},
        };
        Options o;
        o.codePage = codePage;
        const ParadoxTable t = ReadParadoxTable(
            writeTable({{"Zweck", ParadoxType::Alpha, 40}, {"Gr\x94\xE1" "e", ParadoxType::Short, 2}},
                       {{encAlpha(bytes, 40), encShort(3)}}, o),
            QStringLiteral("t.db"));
        QCOMPARE(t.rows[0][0].toString(), expected.value(QString::fromLatin1(QTest::currentDataTag())));
        if (codePage != 1252)
            QCOMPARE(t.fields[1].name, QStringLiteral("Größe"));
    }

    void unknownCodePage()
    {
        Options o;
        o.codePage = 852;
        const QByteArray ascii = writeTable({{"Zweck", ParadoxType::Alpha, 8}}, {{encAlpha("Miete", 8)}}, o);
        QCOMPARE(ReadParadoxTable(ascii, QStringLiteral("t.db")).rows[0][0].toString(), QStringLiteral("Miete"));
        const QByteArray other = writeTable({{"Zweck", ParadoxType::Alpha, 8}}, {{encAlpha("M\xA0te", 8)}}, o);
        try {
            ReadParadoxTable(other, QStringLiteral("t.db"));
            QFAIL("a text in code page 852 was read");
        } catch (const EParadoxError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Codepage 852")), qPrintable(e.message()));
        }
    }

    // The records come in the order of the chain, whatever the order of the
    // blocks in the file, across block sizes, with an empty block inside.
    void blockWalk_data()
    {
        QTest::addColumn<int>("blockKiB");
        QTest::addColumn<int>("perBlock");
        QTest::addColumn<int>("emptyAt");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("blocks");
        QTest::newRow("1 KiB, full blocks") << 1 << 0 << -1 << false << 200 << 5;
        QTest::newRow("1 KiB, reversed in the file") << 1 << 7 << -1 << true << 50 << 8;
        QTest::newRow("2 KiB, empty block inside") << 2 << 10 << 2 << false << 35 << 5;
        QTest::newRow("4 KiB, empty first block, reversed") << 4 << 3 << 0 << true << 10 << 5;
        QTest::newRow("16 KiB, one block") << 16 << 0 << -1 << false << 300 << 1;
        QTest::newRow("32 KiB, empty last block") << 32 << 0 << 1 << false << 1000 << 2;
        QTest::newRow("no records, one empty block") << 1 << 0 << 0 << false << 0 << 1;
        QTest::newRow("no blocks at all") << 1 << 0 << -1 << false << 0 << 0;
    }
    void blockWalk()
    {
        QFETCH(int, blockKiB);
        QFETCH(int, perBlock);
        QFETCH(int, emptyAt);
        QFETCH(bool, reverse);
        QFETCH(int, records);
        QFETCH(int, blocks);
        std::vector<std::vector<QByteArray>> rows;
        for (int i = 0; i < records; ++i)
            rows.push_back({encLong(i), encAlpha(QByteArray::number(i * 7), 20)});
        Options o;
        o.blockKiB = blockKiB;
        o.recordsPerBlock = perBlock;
        o.emptyBlockAt = emptyAt;
        o.reversePhysical = reverse;
        const QByteArray file = writeTable({{"Nr", ParadoxType::Long, 4}, {"Text", ParadoxType::Alpha, 20}}, rows, o);
        QCOMPARE(file, writeTable({{"Nr", ParadoxType::Long, 4}, {"Text", ParadoxType::Alpha, 20}}, rows, o));
        const ParadoxTable t = ReadParadoxTable(file, QStringLiteral("t.db"));
        QCOMPARE(t.blocksWalked, blocks);
        QCOMPARE(t.emptyBlocks, emptyAt >= 0 ? 1 : 0);
        QCOMPARE(static_cast<int>(t.rows.size()), records);
        for (int i = 0; i < records; ++i) {
            QCOMPARE(t.rows[static_cast<size_t>(i)][0].toInt(), i);
            QCOMPARE(t.rows[static_cast<size_t>(i)][1].toString(), QString::number(i * 7));
        }
    }

    // The smallest number of each width is all zero bytes once stored: NULL.
    void smallestNumberIsNull()
    {
        QCOMPARE(encShort(-32768), null(2));
        QCOMPARE(encLong(-2147483647 - 1), null(4));
    }

    void headerCountDiffersIsNotFatal()
    {
        Options o;
        o.headerRecordsDelta = 5;
        const ParadoxTable t = ReadParadoxTable(
            writeTable({{"Nr", ParadoxType::Long, 4}}, {{encLong(1)}, {encLong(2)}}, o), QStringLiteral("t.db"));
        QCOMPARE(t.headerRecords, 7u);
        QCOMPARE(t.rows.size(), size_t(2));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = goodTable();
        const int headerSize = 0x800;
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("kürzer als der Kopf");
        QTest::newRow("SQLite") << QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\0')
                                << QStringLiteral("SQLite-Datenbank");
        QTest::newRow("text file") << QByteArray(4096, 'x') << QStringLiteral("Dateityp");
        QTest::newRow("primary index") << patched(good, 4, "\x01") << QStringLiteral("Indexdatei");
        QTest::newRow("file type 9") << patched(good, 4, "\x09") << QStringLiteral("Dateityp 9");
        QTest::newRow("version 2") << patched(good, 0x39, "\x02") << QStringLiteral("Versionsnummer 2");
        QTest::newRow("version 13") << patched(good, 0x39, "\x0D") << QStringLiteral("Versionsnummer 13");
        QTest::newRow("block size 5") << patched(good, 5, "\x05") << QStringLiteral("Blockgröße 5");
        QTest::newRow("block size 0") << patched(good, 5, QByteArray(1, '\0')) << QStringLiteral("Blockgröße 0");
        QTest::newRow("header size odd") << patched(good, 2, u16(0x900)) << QStringLiteral("kein Vielfaches");
        QTest::newRow("header size 0") << patched(good, 2, u16(0)) << QStringLiteral("kein Vielfaches");
        QTest::newRow("header larger than file") << patched(good, 2, u16(0x8000)) << QStringLiteral("größer als die Datei");
        QTest::newRow("no fields") << patched(good, 0x21, u16(0)) << QStringLiteral("Zahl der Felder (0)");
        QTest::newRow("300 fields") << patched(good, 0x21, u16(300)) << QStringLiteral("Zahl der Felder (300)");
        QTest::newRow("unknown type") << patched(good, 0x78, "\x07") << QStringLiteral("unbekannten Typ 7");
        QTest::newRow("long of 2 bytes") << patched(good, 0x79, "\x02") << QStringLiteral("Größe 2 statt 4");
        QTest::newRow("alpha of 0 bytes") << patched(good, 0x7B, QByteArray(1, '\0')) << QStringLiteral("Größe 0");
        QTest::newRow("sizes not the record size") << patched(good, 0, u16(11)) << QStringLiteral("ergeben 10 Bytes");
        QTest::newRow("a partial block") << good + QByteArray(100, '\0') << QStringLiteral("keine ganze Zahl von Blöcken");
        QTest::newRow("a whole block beyond those counted") << good + QByteArray(1024, '\0') << QStringLiteral("folgen noch 1024 Bytes");
        QTest::newRow("more blocks in use than in the file") << patched(good, 0x0C, u16(3)) << QStringLiteral("nennt 3 Blöcke");
        QTest::newRow("encrypted 4.x") << patched(good, 0x5C, "\x01\x02\x03\x04") << QStringLiteral("verschlüsselt");
        QTest::newRow("encrypted 4.x, first field") << patched(good, 0x25, "\x11\x22\x33\x44") << QStringLiteral("verschlüsselt");
        QTest::newRow("encrypted 3.5") << patched(goodTable(4), 0x25, "\x01\x00\x00\x00") << QStringLiteral("verschlüsselt");
        QTest::newRow("chain leaves the blocks") << patched(good, headerSize, u16(9)) << QStringLiteral("zu Block 9");
        QTest::newRow("first block outside") << patched(good, 0x0E, u16(4)) << QStringLiteral("zu Block 4");
        QTest::newRow("chain loops") << patched(good, headerSize + 1024, u16(1)) << QStringLiteral("kehrt zu Block 1 zurück");
        QTest::newRow("block points to itself") << patched(good, headerSize, u16(1)) << QStringLiteral("kehrt zu Block 1 zurück");
        QTest::newRow("last record not on a record") << patched(good, headerSize + 4, u16(7)) << QStringLiteral("Stelle seines letzten Satzes");
        QTest::newRow("more records than the block holds") << patched(good, headerSize + 4, u16(1020)) << QStringLiteral("Stelle seines letzten Satzes");
        QTest::newRow("names beyond the header") << patched(good, 0x78 + 4 + 8 + 4 + 79, QByteArray(0x800 - 0x78 - 4 - 8 - 4 - 79, 'N'))
                                                  << QStringLiteral("Feldnamen reichen über den Kopf");
        QTest::newRow("a field without name") << patched(good, 0x78 + 4 + 8 + 4 + 79, QByteArray(1, '\0')) << QStringLiteral("keinen Namen");
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString why;
        QVERIFY(!IsParadoxTable(bytes, &why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        try {
            ReadParadoxTable(bytes, QStringLiteral("/a/SCHECK.DB"));
            QFAIL("the broken file was read");
        } catch (const EParadoxError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Die Datei '/a/SCHECK.DB' ist keine Paradox-Tabelle: ")),
                     qPrintable(e.message()));
            QVERIFY(e.message().contains(reason));
        }
    }

    void goodTablesPass()
    {
        for (int version : {3, 4, 5, 9, 10, 11, 12})
            QVERIFY2(IsParadoxTable(goodTable(version)), qPrintable(QString::number(version)));
    }

    // Damaged copies of a good table are read or refused, never more.
    void damagedTablesEndInARefusal()
    {
        const QByteArray good = writeTable(AllTypes, AllTypesRecords());
        QRandomGenerator random(4711);
        int refused = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = good;
            const int changes = 1 + random.bounded(4);
            for (int c = 0; c < changes; ++c) {
                // Mostly the header, where the checks are.
                const int at = random.bounded(4) ? random.bounded(0x200) : random.bounded(bytes.size());
                bytes[at] = static_cast<char>(random.bounded(256));
            }
            if (random.bounded(10) == 0)
                bytes.truncate(random.bounded(bytes.size()));
            try {
                const ParadoxTable t = ReadParadoxTable(bytes, QStringLiteral("t.db"));
                QVERIFY(t.rows.size() <= 65535u * 32768u);
            } catch (const EParadoxError &) {
                ++refused;
            }
        }
        QVERIFY(refused > 0);
    }

    void isParadoxFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SCHECK.DB"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(goodTable());
        file.close();
        QVERIFY(IsParadoxFile(path));
        QVERIFY(!IsParadoxFile(dir.filePath(QStringLiteral("fehlt.db"))));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("SQLite format 3\0", 16) + goodTable().mid(16));
        file.close();
        QVERIFY(!IsParadoxFile(path));
    }

#ifdef TALVERO_HAVE_PXLIB
    // Tables written by pxlib read by ours, value by value: the header and
    // the block layout come from a writer that is not ours.
    void readsTablesOfAnotherWriter_data()
    {
        QTest::addColumn<int>("records");
        QTest::newRow("empty") << 0;
        QTest::newRow("one block") << 5;
        QTest::newRow("several blocks") << 400;
    }
    void readsTablesOfAnotherWriter()
    {
        QFETCH(int, records);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("PX.DB")));
        PX_boot();
        pxdoc_t *doc = PX_new();
        struct FieldLayout {
            const char *name;
            char type;
            int size;
        };
        const FieldLayout layouts[] = {{"Zweck", pxfAlpha, 20}, {"Tag", pxfDate, 4},    {"Kurz", pxfShort, 2},
                              {"Lang", pxfLong, 4},    {"Geld", pxfCurrency, 8}, {"Zahl", pxfNumber, 8},
                              {"Ja", pxfLogical, 1},   {"Zeit", pxfTime, 4},   {"Stempel", pxfTimestamp, 8},
                              {"Lfd", pxfAutoInc, 4}};
        const int n = 10;
        // pxlib frees the field list and the names with the document.
        auto *fields = static_cast<pxfield_t *>(std::malloc(sizeof(pxfield_t) * n));
        for (int i = 0; i < n; ++i) {
            fields[i].px_fname = strdup(layouts[i].name);
            fields[i].px_ftype = layouts[i].type;
            fields[i].px_flen = layouts[i].size;
            fields[i].px_fdc = 0;
        }
        QVERIFY(PX_create_file(doc, fields, n, path.constData(), pxfFileTypNonIndexDB) == 0);
        PX_set_value(doc, "codepage", 850);
        PX_set_parameter(doc, "tablename", "px");
        const int recordSize = PX_get_recordsize(doc);
        QCOMPARE(recordSize, 63);
        std::vector<char> record(static_cast<size_t>(recordSize));
        auto expected = [](int i) {
            return QVariantList{QStringLiteral("Zweck %1").arg(i), QDate(1990, 1, 1).addDays(i), i - 100,
                                (i % 2 ? -1 : 1) * i * 1000, i * 1.25 - 100.0, -i / 8.0, i % 2 == 0,
                                QTime(0, 0).addMSecs(i * 1000), QDateTime(QDate(2000, 2, 29).addDays(i), QTime(12, 0), Qt::UTC),
                                i + 1};
        };
        for (int i = 0; i < records; ++i) {
            std::fill(record.begin(), record.end(), '\0');
            char *p = record.data();
            const QVariantList v = expected(i);
            QByteArray text = v[0].toString().toLatin1();
            PX_put_data_alpha(doc, p, 20, text.data());
            PX_put_data_long(doc, p + 20, 4, static_cast<int>(v[1].toDate().toJulianDay() - 1721425));
            PX_put_data_short(doc, p + 24, 2, static_cast<short>(v[2].toInt()));
            PX_put_data_long(doc, p + 26, 4, v[3].toInt());
            PX_put_data_double(doc, p + 30, 8, v[4].toDouble());
            PX_put_data_double(doc, p + 38, 8, v[5].toDouble());
            PX_put_data_byte(doc, p + 46, 1, v[6].toBool() ? 1 : 0);
            PX_put_data_long(doc, p + 47, 4, v[7].toTime().msecsSinceStartOfDay());
            PX_put_data_double(doc, p + 51, 8,
                               static_cast<double>(v[8].toDateTime().date().toJulianDay() - 1721425) * 86400000.0
                                   + v[8].toDateTime().time().msecsSinceStartOfDay());
            PX_put_data_long(doc, p + 59, 4, v[9].toInt());
            if (i == 3) // a record of NULLs but its number
                std::fill(record.begin(), record.begin() + 59, '\0');
            QVERIFY(PX_put_record(doc, p) >= 0);
        }
        PX_close(doc);
        PX_delete(doc);
        PX_shutdown();

        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ParadoxTable t = ReadParadoxTable(file.readAll(), QStringLiteral("PX.DB"));
        QCOMPARE(t.codePage, 850);
        QCOMPARE(t.fields.size(), n);
        QCOMPARE(t.fields[4].name, QStringLiteral("Geld"));
        QCOMPARE(t.headerRecords, static_cast<quint32>(records));
        QCOMPARE(static_cast<int>(t.rows.size()), records);
        if (records > 100)
            QVERIFY(t.blocksWalked > 1);
        for (int i = 0; i < records; ++i) {
            QVariantList want = expected(i);
            if (i == 3) {
                for (int c = 0; c < 9; ++c)
                    want[c] = QVariant();
            }
            // pxlib stores a zero as a value, which is not NULL.
            QCOMPARE(rowOf(t, static_cast<size_t>(i)), want);
        }
    }
#endif
};

QTEST_GUILESS_MAIN(TestParadox)
#include "tst_paradox.moc"
