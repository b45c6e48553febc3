// SPDX-License-Identifier: GPL-3.0-or-later
// A checkbook of the old days for the tests: SCHECK.DB and SCHECKAR.DB as
// Paradox 4.x tables in code page 850, with a primary index and a secondary
// index beside them, and what the conversion must make of it.
#pragma once

#include "legacy/paradoxwriter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

namespace pxw {

inline QByteArray oldChecks()
{
    const QList<Field> fields = {
        {"Ausstelldatum", 0x02, 4}, {"Schecknummer", 0x04, 4}, {"Verwendungszweck", 0x01, 60},
        {"Gebucht", 0x01, 10},      {"Betrag", 0x05, 8},       {"Scheck_art", 0x03, 2},
        {"Buchdatum", 0x02, 4},     {"Konto", 0x04, 4},        {"Notiz", 0x0C, 15},
    };
    std::vector<std::vector<QByteArray>> rows = {
        {encDate(QDate(1996, 5, 4)), encLong(101), encAlpha("Miete f\x81r Mai", 60), encAlpha("Ja", 10),
         encDouble(750.50), encShort(1), encDate(QDate(1996, 5, 10)), encLong(1), QByteArray(15, 'm')},
        {encDate(QDate(1996, 5, 6)), encLong(102), encAlpha("Strom; \"Abschlag\"", 60), encAlpha("Nein", 10),
         encDouble(-12.344), encShort(2), null(4), null(4), null(15)},
        {null(4), encLong(103), encAlpha("Kino", 60), encAlpha("nein", 10), encDouble(0.125), encShort(7), null(4),
         null(4), null(15)},
        {encDate(QDate(1997, 1, 2)), encLong(104), null(60), encAlpha("Ja", 10), null(8), encShort(0),
         encDate(QDate(1997, 1, 3)), encLong(-3), null(15)},
        // A day far beyond the year 9999: the row cannot be taken over.
        {encLong(4000000), encLong(105), encAlpha("Zukunft", 60), encAlpha("Nein", 10), encDouble(1), encShort(1),
         null(4), null(4), null(15)},
    };
    Options o;
    o.version = 9;
    o.codePage = 850;
    o.recordsPerBlock = 2;
    o.emptyBlockAt = 1;
    return writeTable(fields, rows, o);
}

inline QByteArray oldTypes()
{
    const QList<Field> fields = {{"Scheck_art", 0x16, 4}, {"Scheckart", 0x01, 40}};
    std::vector<std::vector<QByteArray>> rows = {
        {encLong(1), encAlpha("Scheck", 40)},
        {encLong(2), encAlpha("\x9A" "berweisung", 40)},
        {null(4), encAlpha("ohne Nummer", 40)},
        {encLong(2), encAlpha("doppelt", 40)},
        {encLong(5), encAlpha("Bar", 40)},
    };
    Options o;
    o.version = 9;
    o.codePage = 850;
    o.fileType = 0;
    o.nextAutoIncrement = 9;
    return writeTable(fields, rows, o);
}

// The files of the old checkbook by name.
inline QMap<QString, QByteArray> oldCheckbookFiles()
{
    return {
        {QStringLiteral("SCHECK.DB"), oldChecks()},
        {QStringLiteral("Scheck.X02"), QByteArray("secondary index", 15)},
        {QStringLiteral("SCHECKAR.DB"), oldTypes()},
        {QStringLiteral("scheckar.px"), QByteArray("primary index", 13)},
    };
}

inline bool writeOldCheckbook(const QString &directory)
{
    const auto files = oldCheckbookFiles();
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(QDir(directory).filePath(it.key()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// The checks as the new SCHECK.DB must hold them, in the old order:
// Ausstelldatum|Schecknummer|Verwendungszweck|Gebucht|Betrag|Scheck_art|Buchdatum|Konto.
inline QStringList convertedChecks()
{
    return {
        QStringLiteral("1996-05-04|101|Miete für Mai|Ja|750.5|1|1996-05-10|1"),
        QStringLiteral("1996-05-06|102|Strom; \"Abschlag\"|Nein|-12.34|2|NULL|NULL"),
        QStringLiteral("NULL|103|Kino|nein|0.13|7|NULL|NULL"),
        QStringLiteral("1997-01-02|104|NULL|Ja|NULL|0|1997-01-03|-3"),
    };
}

inline QStringList convertedTypes()
{
    return {QStringLiteral("1|Scheck"), QStringLiteral("2|Überweisung"), QStringLiteral("5|Bar")};
}

// Every file under directory, with its bytes, by its path below it.
inline QMap<QString, QByteArray> snapshot(const QString &directory)
{
    QMap<QString, QByteArray> files;
    const QDir root(directory);
    const QStringList entries = root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString path = root.filePath(entry);
        if (QFileInfo(path).isDir()) {
            files.insert(entry + u'/', QByteArray());
            const auto inner = snapshot(path);
            for (auto it = inner.begin(); it != inner.end(); ++it)
                files.insert(entry + u'/' + it.key(), it.value());
        } else {
            QFile file(path);
            files.insert(entry, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return files;
}

} // namespace pxw
