// SPDX-License-Identifier: GPL-3.0-or-later
// The file helper's own rules (a full disk and odd files at every call site
// are tests/flows/tst_files.cpp): what a replaced file keeps, what a failed
// write leaves, which temporaries the next write removes, and how far a
// read goes.
#include "base/fileio.h"

#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

class TestFileIo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A replaced file keeps its access rights and stays behind its link;
    // streamed content larger than a buffer arrives whole.
    void replaceKeepsWhatTheFileWas()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("echt.lst"));
        const QString link = dir.filePath(QStringLiteral("SCHECK.lst"));
        writeFile(real, "alt");
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
        QVERIFY(QFile::link(real, link));
        QByteArray expected;
        WriteFileAtomically(link, [&expected](QIODevice &device) {
            for (int i = 0; i < 50000; ++i) {
                const QByteArray line = QByteArray::number(i) + '\n';
                device.write(line);
                expected += line;
            }
        });
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(real), expected);
        QCOMPARE(modeOf(real), mode_t(0640));
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("SCHECK.lst"), QStringLiteral("echt.lst")}));
    }

    // An error of the producer, and a FIFO or a directory where the file
    // should go: nothing is replaced, no temporary is left.
    void failuresLeaveEverything()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.csv"));
        writeFile(path, "alt");
        struct Stop {};
        QVERIFY_THROWS_EXCEPTION(Stop, WriteFileAtomically(path, [](QIODevice &device) {
                                     device.write("halb");
                                     throw Stop{};
                                 }));
        QCOMPARE(readFile(path), QByteArray("alt"));

        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString directory = dir.filePath(QStringLiteral("ordner"));
        QVERIFY(QDir().mkdir(directory));
        const QStringList before = entries(dir.path());
        const auto reasonFor = [](const QString &target) {
            try {
                WriteFileAtomically(target, QByteArray("neu"));
            } catch (const EFileWriteError &error) {
                return error.message();
            }
            return QString();
        };
        QCOMPARE(reasonFor(fifo),
                 QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: an ihrer Stelle steht keine gewöhnliche Datei.")
                     .arg(fifo));
        QCOMPARE(reasonFor(directory),
                 QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: an ihrer Stelle steht ein Verzeichnis.")
                     .arg(directory));
        QCOMPARE(entries(dir.path()), before);

        // Creating never replaces.
        QVERIFY_THROWS_EXCEPTION(EFileWriteError, CreateFileAtomically(path, "neu", 0600));
        QCOMPARE(readFile(path), QByteArray("alt"));
        CreateFileAtomically(dir.filePath(QStringLiteral("neu.db")), "neu", 0600);
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("neu.db"))), mode_t(0600));
    }

    // What interrupted runs left goes with the next write of the same
    // file; a temporary that a running write holds stays, and so do the
    // temporaries of other files and names that only look alike.
    void staleTemporariesGo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Schecks.csv"));
        for (const char *name : {".Schecks.csv.AbC123", ".Schecks.csv.XyZ789-journal", ".Schecks.csv.Held01",
                                 ".Andere.csv.AbC123", ".Schecks.csv.zu-lang1", "Schecks.csv.AbC123"})
            writeFile(dir.filePath(QString::fromLatin1(name)), "übrig");
        const int held = ::open(QFile::encodeName(dir.filePath(QStringLiteral(".Schecks.csv.Held01"))).constData(), O_RDONLY);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
        WriteFileAtomically(path, QByteArray("neu"));
        ::close(held);
        QCOMPARE(entries(dir.path()),
                 (QStringList{QStringLiteral(".Andere.csv.AbC123"), QStringLiteral(".Schecks.csv.Held01"),
                              QStringLiteral(".Schecks.csv.zu-lang1"), QStringLiteral("Schecks.csv"),
                              QStringLiteral("Schecks.csv.AbC123")}));

        // A temporary for another writer is removed when it is dropped,
        // and replaces its target with the target's access rights.
        const QString table = dir.filePath(QStringLiteral("SCHECK.DB"));
        writeFile(table, "alt");
        QVERIFY(::chmod(QFile::encodeName(table).constData(), 0604) == 0);
        QString dropped;
        {
            TTemporaryBeside building(table, QStringLiteral("-Umwandlung-"));
            dropped = building.path();
            QVERIFY(QFileInfo(dropped).fileName().startsWith(QStringLiteral(".SCHECK.DB-Umwandlung-")));
            writeFile(dropped + QStringLiteral("-journal"), "j");
        }
        QVERIFY(!QFileInfo::exists(dropped));
        QVERIFY(!QFileInfo::exists(dropped + QStringLiteral("-journal")));
        TTemporaryBeside building(table);
        writeFile(building.path(), "neu");
        building.ReplaceTarget();
        QCOMPARE(readFile(table), QByteArray("neu"));
        QCOMPARE(modeOf(table), mode_t(0604));
    }

    void readBounds_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QString>("expected"); // the bytes, or a part of the message
        QTest::newRow("within the limit") << QByteArray("abc") << 3 << false << "abc";
        QTest::newRow("larger, refused") << QByteArray("abcd") << 3 << false << "ist zu groß: 4 Bytes, erwartet höchstens 3.";
        QTest::newRow("larger, cut") << QByteArray("abcd") << 3 << true << "abc";
        QTest::newRow("empty") << QByteArray() << 3 << false << "";
    }
    void readBounds()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, limit);
        QFETCH(bool, truncate);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        writeFile(path, content);
        QString got;
        try {
            got = QString::fromUtf8(ReadRegularFile(path, limit, truncate ? OverLimit::Truncate : OverLimit::Refuse));
        } catch (const EInOutError &error) {
            got = error.message();
        }
        QVERIFY2(expected.isEmpty() ? got.isEmpty() : got.endsWith(expected), qPrintable(got));
    }

    // Whether a name is a regular file is told without opening it, links
    // followed.
    void kinds()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("datei"));
        writeFile(file, "x");
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString zero = dir.filePath(QStringLiteral("null"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        QCOMPARE(KindOfFile(file), FileKind::Regular);
        QCOMPARE(KindOfFile(fifo), FileKind::Other);
        QCOMPARE(KindOfFile(zero), FileKind::Other);
        QCOMPARE(KindOfFile(dir.path()), FileKind::Directory);
        QCOMPARE(KindOfFile(dir.filePath(QStringLiteral("fehlt"))), FileKind::Missing);
        for (const QString &odd : {fifo, zero}) {
            try {
                ReadRegularFile(odd, 10);
                QFAIL("an odd file was read");
            } catch (const EInOutError &error) {
                QCOMPARE(error.message(), QStringLiteral("'%1' ist keine gewöhnliche Datei.").arg(odd));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_fileio.moc"
