// SPDX-License-Identifier: GPL-3.0-or-later
// The checkbook chooser on its own: its face, "OK"'s rule for the chosen
// text, the directory list (ancestors, subdirectories, hidden ones left out,
// click, double click and keys), the places, and the position it keeps
// between uses.
#include "shell/buchauswahl.h"

#include "support/files.h"
#include "support/windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Shows the chooser modally, runs action in it once it is active and
// returns Edit1's text after it closed; a chooser that action leaves open is
// closed and fails the test.
QString Use(TBuchauswahl &chooser, const std::function<void()> &action, testsupport::Where at = testsupport::Where::current())
{
    QString text;
    (void)testsupport::inModal(
        chooser, [&] { text = chooser.ChooseCheckbookDirectory(); }, action, QStringLiteral("the chooser"),
        testsupport::LeftOpen::Fail, at);
    return text;
}

// The list as "level:text" entries.
QStringList Entries(const TBuchauswahl &chooser)
{
    QStringList entries;
    for (int i = 0; i < chooser.DirectoryListBox1->count(); ++i) {
        const QListWidgetItem *item = chooser.DirectoryListBox1->item(i);
        entries << QStringLiteral("%1:%2").arg(item->data(Qt::UserRole + 1).toInt()).arg(item->text());
    }
    return entries;
}

QPoint EntryCentre(const TBuchauswahl &chooser, const QString &text)
{
    const QList<QListWidgetItem *> found = chooser.DirectoryListBox1->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? QPoint(-1, -1) : chooser.DirectoryListBox1->visualItemRect(found.first()).center();
}

// "/", "tmp", "x" for /tmp/x: the chain the list shows from the root.
QStringList Chain(const QString &path)
{
    QStringList chain{QStringLiteral("0:/")};
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i)
        chain << QStringLiteral("%1:%2").arg(i + 1).arg(parts[i]);
    return chain;
}

} // namespace

class TestBuchauswahl : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_tree;
    QString m_start;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // /tmp/…/Buch with Beta, alpha, Gamma/Sub, a hidden directory and a file.
        m_start = m_tree.filePath(QStringLiteral("Buch"));
        for (const char *dir : {"Buch/Beta", "Buch/alpha", "Buch/Gamma/Sub", "Buch/.versteckt"})
            QVERIFY(QDir(m_tree.path()).mkpath(QString::fromLatin1(dir)));
        testsupport::writeFile(m_start + QStringLiteral("/datei.txt"), "x");
        QVERIFY(QDir::setCurrent(m_start));
    }

    // The face as designed: caption, size, topmost, font, the buttons with
    // their glyphs, the list at the bottom with items 16 high; the focus on
    // "OK"; the close box is "Abbruch", whatever was typed; the field
    // refilled from the list each time, so a text typed on an earlier use
    // does not survive.
    void face()
    {
        QWidget parent;
        TBuchauswahl chooser(&parent);
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Buchauswahl"));
        QCOMPARE(chooser.size(), QSize(360, 390));
        QVERIFY(chooser.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(chooser.font().family(), QStringLiteral("Arial"));
        QCOMPARE(chooser.font().pixelSize(), 14);
        QCOMPARE(chooser.BitBtn1->text(), QStringLiteral("OK"));
        QVERIFY(chooser.BitBtn1->isDefault());
        QVERIFY(!chooser.BitBtn1->icon().isNull());
        QCOMPARE(chooser.BitBtn2->text(), QStringLiteral("Abbruch"));
        QVERIFY(!chooser.BitBtn2->icon().isNull());
        QCOMPARE(chooser.Label1->text(), QStringLiteral("ausgewähltes Verzeichnis (Scheckbuch)"));

        QString focusAtStart;
        const QString text = Use(chooser, [&] {
            focusAtStart = chooser.focusWidget()->objectName();
            const QRect list = chooser.DirectoryListBox1->geometry();
            QCOMPARE(list.height(), 181);
            QCOMPARE(chooser.DirectoryListBox1->mapTo(&chooser, QPoint(0, list.height())).y(), chooser.height());
            QCOMPARE(chooser.DirectoryListBox1->visualItemRect(chooser.DirectoryListBox1->item(0)).height(), 16);
            QTest::keyClicks(chooser.Edit1, QStringLiteral("/anders"));
            chooser.close();
        });
        QCOMPARE(focusAtStart, QStringLiteral("BitBtn1"));
        QCOMPARE(text, QString());
        QCOMPARE(Use(chooser, [&] { QTest::mouseClick(chooser.BitBtn1, Qt::LeftButton); }), m_start);
    }

    void okRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("the root stays") << "/" << "/";
        QTest::newRow("one trailing slash goes") << "/home/anna/" << "/home/anna";
        QTest::newRow("only one") << "/home/anna//" << "/home/anna/";
        QTest::newRow("none") << "/home/anna" << "/home/anna";
        QTest::newRow("relative") << "neu/" << "neu";
        QTest::newRow("empty") << "" << "";
    }
    // "OK" (click or Enter in the field) takes one trailing "/" off, never
    // the root's; "Abbruch" and Escape choose nothing.
    void okRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        TBuchauswahl chooser;
        auto type = [&] {
            chooser.Edit1->clear();
            QTest::keyClicks(chooser.Edit1, typed);
        };
        QCOMPARE(Use(chooser, [&] { type(); QTest::mouseClick(chooser.BitBtn1, Qt::LeftButton); }), chosen);
        QCOMPARE(Use(chooser, [&] { type(); QTest::keyClick(chooser.Edit1, Qt::Key_Return); }), chosen);
        QCOMPARE(Use(chooser, [&] { type(); QTest::mouseClick(chooser.BitBtn2, Qt::LeftButton); }), QString());
        QCOMPARE(Use(chooser, [&] { type(); QTest::keyClick(chooser.Edit1, Qt::Key_Escape); }), QString());
    }

    // The list starts at the process's current directory: the way down to it
    // as open folders, then its subdirectories beneath, in their real case,
    // sorted without regard to case; hidden directories and files left out.
    // A click points the field at an entry, a double click opens it; by
    // keyboard the arrows move, Right opens, Backspace and Left go up.
    void directoryList()
    {
        TBuchauswahl chooser;
        QListWidget *list = chooser.DirectoryListBox1;
        Use(chooser, [&] {
            QCOMPARE(chooser.Directory(), m_start);
            QCOMPARE(Entries(chooser), Chain(m_start) << QStringLiteral("%1:alpha").arg(Chain(m_start).size())
                                                      << QStringLiteral("%1:Beta").arg(Chain(m_start).size())
                                                      << QStringLiteral("%1:Gamma").arg(Chain(m_start).size()));
            QCOMPARE(chooser.Edit1->text(), m_start);

            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, EntryCentre(chooser, QStringLiteral("Beta")));
            QCOMPARE(chooser.Edit1->text(), m_start + QStringLiteral("/Beta"));
            QCOMPARE(list->count(), Chain(m_start).size() + 3); // nothing opened

            const QPoint gamma = EntryCentre(chooser, QStringLiteral("Gamma"));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, gamma);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, gamma);
            QCOMPARE(chooser.Edit1->text(), m_start + QStringLiteral("/Gamma"));
            QCOMPARE(Entries(chooser).mid(Chain(m_start).size()),
                     (QStringList{QStringLiteral("%1:Gamma").arg(Chain(m_start).size()),
                                  QStringLiteral("%1:Sub").arg(Chain(m_start).size() + 1)}));

            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(chooser.Edit1->text(), m_start + QStringLiteral("/Gamma/Sub"));
            QTest::keyClick(list, Qt::Key_Right);
            QCOMPARE(Entries(chooser).last(), QStringLiteral("%1:Sub").arg(Chain(m_start).size() + 1));
            QCOMPARE(chooser.Directory(), m_start + QStringLiteral("/Gamma/Sub"));
            QTest::keyClick(list, Qt::Key_Backspace);
            QTest::keyClick(list, Qt::Key_Left);
            QCOMPARE(chooser.Directory(), m_start);
            QCOMPARE(chooser.Edit1->text(), m_start);
            QCOMPARE(list->count(), Chain(m_start).size() + 3);

            // A click after typing puts the list's directory back.
            QTest::keyClicks(chooser.Edit1, QStringLiteral("xyz"));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, EntryCentre(chooser, QStringLiteral("Buch")));
            QCOMPARE(chooser.Edit1->text(), m_start);
            chooser.BitBtn2Click();
        });
    }

    // Enter in the list is "OK" with the entry the arrows reached.
    void enterInList()
    {
        TBuchauswahl chooser;
        const QString chosen = Use(chooser, [&] {
            chooser.DirectoryListBox1->setFocus();
            QTest::keyClick(chooser.DirectoryListBox1, Qt::Key_End);
            QTest::keyClick(chooser.DirectoryListBox1, Qt::Key_Return);
        });
        QCOMPARE(chosen, m_start + QStringLiteral("/Gamma"));
    }

    // The list keeps where the user left it from one use to the next; a
    // directory removed in between opens its nearest existing parent.
    void keepsPosition()
    {
        TBuchauswahl chooser;
        const QString gone = m_start + QStringLiteral("/Weg");
        QVERIFY(QDir().mkpath(gone + QStringLiteral("/Tiefer")));
        chooser.SetDirectory(gone + QStringLiteral("/Tiefer"));
        QCOMPARE(Use(chooser, [&] { chooser.BitBtn2Click(); }), QString());
        QCOMPARE(Use(chooser, [&] { chooser.BitBtn1Click(); }), gone + QStringLiteral("/Tiefer"));
        QVERIFY(QDir(gone).removeRecursively());
        QCOMPARE(Use(chooser, [&] { chooser.BitBtn1Click(); }), m_start);
        QCOMPARE(Entries(chooser).size(), Chain(m_start).size() + 3);
    }

    // The places: the root, home and the program directory first, then
    // mounted volumes with user files; no pseudo or system file system, no
    // directory that is not there. Choosing one opens the list at it.
    void places()
    {
        const QString program = m_tree.filePath(QStringLiteral("Buch/Gamma"));
        const QList<ChooserPlace> places = ChooserPlaces(m_home.path(), program);
        QVERIFY(places.size() >= 3);
        QCOMPARE(places[0].path, QStringLiteral("/"));
        QCOMPARE(places[1].caption, QStringLiteral("Persönlicher Ordner"));
        QCOMPARE(places[1].path, m_home.path());
        QCOMPARE(places[2].caption, QStringLiteral("Standard-Scheckbuch"));
        QCOMPARE(places[2].path, program);
        QStringList paths;
        for (const ChooserPlace &place : places)
            paths << place.path;
        for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
            const QByteArray type = volume.fileSystemType();
            if (type == "proc" || type == "sysfs" || type == "tmpfs" || type == "devpts" || type == "cgroup"
                || type == "cgroup2" || type == "overlay")
                QVERIFY2(!paths.contains(volume.rootPath()) || volume.rootPath() == u'/', qPrintable(volume.rootPath()));
        }
        QCOMPARE(paths.removeDuplicates(), 0);
        QCOMPARE(ChooserPlaces(m_home.path(), m_tree.filePath(QStringLiteral("fehlt"))).size(), places.size() - 1);

        TBuchauswahl chooser;
        chooser.SetProgramDirectory(program);
        Use(chooser, [&] {
            const int home = chooser.DriveComboBox1->findText(QStringLiteral("Persönlicher Ordner"));
            QVERIFY(home >= 0);
            // The current place is the innermost one holding the directory.
            QCOMPARE(chooser.DriveComboBox1->currentText(), places[0].caption);
            chooser.DriveComboBox1->setFocus();
            QTest::keyClick(chooser.DriveComboBox1, Qt::Key_Down);
            QCOMPARE(chooser.DriveComboBox1->currentIndex(), home);
            QCOMPARE(chooser.Edit1->text(), m_home.path());
            QCOMPARE(Entries(chooser), QStringList{QStringLiteral("0:") + m_home.path()});
            QTest::keyClick(chooser.DriveComboBox1, Qt::Key_Down);
            QCOMPARE(chooser.Edit1->text(), program);
            QCOMPARE(Entries(chooser), (QStringList{QStringLiteral("0:") + program, QStringLiteral("1:Sub")}));
            chooser.BitBtn2Click();
        });
    }
};

QTEST_MAIN(TestBuchauswahl)
#include "tst_buchauswahl.moc"
