// SPDX-License-Identifier: GPL-3.0-or-later
// The list of the last checkbooks: what the file may hold and what makes it
// count as damaged, what may be listed at all, the order after a checkbook
// is added, and reading and writing the file.
#include "shell/recentcheckbooks.h"
#include "shell/settings.h"

#include "base/errors.h"

#include "support/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

// Checks the list of the last checkbooks from three sides: reading bytes into paths, putting one
// path at the front, and keeping the list in a file. The first two call plain functions with rows
// of input and expected result; QtTest runs the slot once for each row of its _data partner. The
// last drives RecentCheckbooks on a temporary directory, where each step builds on the file and
// list the step before left behind.
class TestRecentCheckbooks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("list");
        // 255 characters with the slash, the longest path still accepted; the row that appends one
        // more 'a' has 256 and gives an empty list.
        const QString longest = u'/' + QString(254, u'a');
        QTest::newRow("as written") << QByteArray("/a/eins\n/b/zwei\n") << QStringList{u"/a/eins"_s, u"/b/zwei"_s};
        // Empty lines are skipped, not taken as damage, and "/b" counts although no line end
        // follows it.
        QTest::newRow("CR LF, no last line end, empty lines")
            << QByteArray("/a\r\n\r\n\n/b") << QStringList{u"/a"_s, u"/b"_s};
        QTest::newRow("umlauts and spaces") << QByteArray("/home/jörg/Schecks 2026\n")
                                            << QStringList{u"/home/jörg/Schecks 2026"_s};
        QTest::newRow("the root") << QByteArray("/\n") << QStringList{u"/"_s};
        // The second "/1" is dropped before counting, so "/3" and "/4" still fit among the four
        // and only "/5" falls off.
        QTest::newRow("the first four, each once")
            << QByteArray("/1\n/2\n/1\n/3\n/4\n/5\n") << QStringList{u"/1"_s, u"/2"_s, u"/3"_s, u"/4"_s};
        QTest::newRow("the longest directory") << (longest + u'\n').toUtf8() << QStringList{longest};
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("an editor's byte order mark") << QByteArray("\xef\xbb\xbf/a\n") << QStringList{u"/a"_s};
        // Damaged or hostile: nothing of it is listed.
        QTest::newRow("a directory too long") << (longest + u'a').toUtf8() << QStringList();
        // One bad line condemns the whole file: "/a" alone would be listed, but beside "Schecks"
        // it is not.
        QTest::newRow("a relative path") << QByteArray("/a\nSchecks\n") << QStringList();
        QTest::newRow("not cleaned") << QByteArray("/a/../b\n") << QStringList();
        QTest::newRow("trailing slash") << QByteArray("/a/\n") << QStringList();
        QTest::newRow("a tab") << QByteArray("/a\tb\n") << QStringList();
        QTest::newRow("an escape sequence") << QByteArray("/a\x1b[31mb\n") << QStringList();
        // The length is given because the constructor would otherwise stop at the NUL and pass on
        // just "/a", which is a valid list.
        QTest::newRow("a NUL byte") << QByteArray("/a\0b\n", 5) << QStringList();
        QTest::newRow("a lone CR inside") << QByteArray("/a\rb\n") << QStringList();
        // The literal is split because a hex escape takes in as many hex digits as follow, and 'b'
        // is one.
        QTest::newRow("C1 control NEL") << QByteArray("/a\xc2\x85" "b\n") << QStringList();
        QTest::newRow("line separator") << QByteArray("/a\xe2\x80\xa8" "b\n") << QStringList();
        QTest::newRow("right-to-left override") << QByteArray("/a\xe2\x80\xae" "gpj.exe\n") << QStringList();
        QTest::newRow("not UTF-8") << QByteArray("/j\xf6rg\n") << QStringList();
        // Three bytes over MaxRecentFileSize. The surplus is empty lines, which are skipped
        // elsewhere, so it is the size alone that empties the list here.
        QTest::newRow("larger than the bound") << QByteArray("/a\n") + QByteArray(MaxRecentFileSize, '\n')
                                               << QStringList();
    }
    // Compares the parsed list, then sends the expected list through RecentCheckbooksText and
    // back. For the damaged rows that second step shows that an empty list stays empty.
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, list);
        QCOMPARE(ParseRecentCheckbooks(bytes), list);
        // What is read is written back the same.
        QCOMPARE(ParseRecentCheckbooks(RecentCheckbooksText(list)), list);
    }

    void adding_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("into an empty list") << QStringList() << u"/a"_s << QStringList{u"/a"_s};
        QTest::newRow("goes first") << QStringList{u"/a"_s, u"/b"_s} << u"/c"_s << QStringList{u"/c"_s, u"/a"_s, u"/b"_s};
        // The old entry is taken out when the path goes to the front, so the list keeps its three
        // entries instead of naming "/c" twice.
        QTest::newRow("moves up, once") << QStringList{u"/a"_s, u"/b"_s, u"/c"_s} << u"/c"_s << QStringList{u"/c"_s, u"/a"_s, u"/b"_s};
        QTest::newRow("the fifth pushes out the oldest")
            << QStringList{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s} << u"/e"_s << QStringList{u"/e"_s, u"/a"_s, u"/b"_s, u"/c"_s};
        QTest::newRow("letter case counts") << QStringList{u"/a"_s} << u"/A"_s << QStringList{u"/A"_s, u"/a"_s};
        // A path the parser would reject must not get in here either: written out, its line break
        // would make two lines, the second a relative path that spoils the whole file.
        QTest::newRow("a control character is never listed")
            << QStringList{u"/a"_s} << QStringLiteral("/neu\nzeile") << QStringList{u"/a"_s};
        QTest::newRow("nor a path that is not cleaned") << QStringList{u"/a"_s} << u"/b/"_s << QStringList{u"/a"_s};
    }
    void adding()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        QFETCH(QStringList, after);
        QCOMPARE(WithRecentCheckbook(before, added), after);
    }

    // Beside TALVERO.CFG, found in any letter case; read once, written
    // whole at every change; a failed write leaves the file as it was and
    // says so in German, the run keeping its list.
    void file()
    {
        QTemporaryDir dir;
        AppState state;
        // This directory is named but not created; the last check of the test would show it if
        // anything had been written there.
        state.programDirectory = dir.filePath(QStringLiteral("programm"));
        state.settingsDirectory = dir.filePath(QStringLiteral("einstellungen"));
        QVERIFY(QDir().mkpath(state.settingsDirectory));
        // No file exists yet, so the path carries the upper-case name; once the lower-case file is
        // there, the same call returns that one.
        QCOMPARE(RecentCheckbooksFilePath(state), state.settingsDirectory + QStringLiteral("/ZULETZT.CFG"));
        writeFile(state.settingsDirectory + QStringLiteral("/zuletzt.cfg"), "/alt\n");
        const QString path = RecentCheckbooksFilePath(state);
        QCOMPARE(path, state.settingsDirectory + QStringLiteral("/zuletzt.cfg"));

        // The list gets its path from a callable, which lets the second object below be pointed at
        // a directory.
        RecentCheckbooks recent([&] { return path; });
        QCOMPARE(recent.List(), QStringList{u"/alt"_s});
        recent.Add(QStringLiteral("/neu"));
        QCOMPARE(readFile(path), QByteArray("/neu\n/alt\n"));
        recent.Remove(QStringLiteral("/alt"));
        QCOMPARE(readFile(path), QByteArray("/neu\n"));
        // Changed by hand meanwhile: the run keeps what it read.
        writeFile(path, "/anders\n");
        QCOMPARE(recent.List(), QStringList{u"/neu"_s});

        // In place of the file a directory: the write fails whole.
        RecentCheckbooks blocked([&] { return dir.filePath(QStringLiteral("einstellungen")); });
        try {
            blocked.Add(QStringLiteral("/x"));
            QFAIL("no error");
        } catch (const EInOutError &error) {
            QCOMPARE(error.message(), QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: an ihrer Stelle "
                                                     "steht ein Verzeichnis.")
                                          .arg(state.settingsDirectory));
        }
        QCOMPARE(blocked.List(), QStringList{u"/x"_s});
        // Hidden entries are included so that a temporary file left beside the blocked target
        // would be seen.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"einstellungen"_s});
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRecentCheckbooks)
#include "tst_recentcheckbooks.moc"
