// SPDX-License-Identifier: GPL-3.0-or-later
// talvero --copy-to-server against a private PostgreSQL server: a directory
// checkbook arrives whole (every value, every type with its number), the
// command refuses a database that holds a checkbook and every text or
// checkbook it cannot use, and a copy that fails part way leaves nothing;
// --export-csv reads the server's checkbook in place of a directory.
#include "legacy/commands.h"

#include "store/checkbookfiles.h"
#include "tables/serverlocation.h"

#include "paradoxcheckbook.h"
#include "support/privatepostgres.h"
#include "support/rawsqlite.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

class TestServerCopy : public QObject {
    Q_OBJECT

    PrivatePostgres m_server;

    struct Run {
        int code;
        QString out;
        QString err;
    };

    static Run run(const QStringList &arguments)
    {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        const int code = RunCommand(arguments, out, err);
        return {code, QString::fromUtf8(out.data()), QString::fromUtf8(err.data())};
    }

    // A directory checkbook with the default types, a type of its own and
    // checks with empty values, umlauts, a tab, a quote and a line break.
    static void writeCheckbook(const QString &dir)
    {
        CreateDefaultCheckbook(dir);
        rawExec(dir + QStringLiteral("/SCHECKAR.DB"), QStringLiteral("INSERT INTO Scheckar VALUES (9, 'Eigene Art');"));
        rawExec(dir + QStringLiteral("/SCHECK.DB"),
                QStringLiteral("INSERT INTO Scheck VALUES ('2024-03-01', 1001, 'Miete für März', 'Nein', 750.5, 1, "
                               "NULL, NULL);"
                               "INSERT INTO Scheck VALUES ('2024-03-02', 1002, 'Strom\t\"Abschlag\"\nzweite Zeile', "
                               "'Ja', -12.34, 9, '2024-03-10', 4711);"
                               "INSERT INTO Scheck VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"));
    }

    QString serverChecks()
    {
        return m_server.value(QStringLiteral(
            "SELECT string_agg(concat_ws('|', coalesce(ausstelldatum::text, '-'), coalesce(schecknummer::text, '-'), "
            "coalesce(verwendungszweck, '-'), coalesce(gebucht, '-'), coalesce(betrag::text, '-'), "
            "coalesce(scheck_art::text, '-'), coalesce(buchdatum::text, '-'), coalesce(konto::text, '-')), E'\\n' "
            "ORDER BY id) FROM scheck"));
    }

private slots:
    void initTestCase()
    {
        for (const QString &key : QProcessEnvironment::systemEnvironment().keys()) {
            if (key.startsWith(QStringLiteral("PG")))
                qunsetenv(key.toUtf8().constData());
        }
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
        const QString reason = PrivatePostgres::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        QVERIFY2(m_server.start(&why), qPrintable(why));
    }

    void init() { QVERIFY(m_server.sql(QStringLiteral("DROP TABLE IF EXISTS scheck, scheckar, talvero_schema"))); }

    void copiesWholeAndOnce()
    {
        QTemporaryDir dir;
        writeCheckbook(dir.path());
        const Run copied = run({QStringLiteral("--copy-to-server"), dir.path() + u'/', m_server.uri()});
        QCOMPARE(copied.code, 0);
        QVERIFY2(copied.err.isEmpty(), qPrintable(copied.err));
        QCOMPARE(copied.out, QStringLiteral("3 Schecks und 4 Scheckarten nach %1 kopiert.\n").arg(m_server.uri()));
        QCOMPARE(serverChecks(), QStringLiteral("2024-03-01|1001|Miete für März|Nein|750.50|1|-|-\n"
                                                "2024-03-02|1002|Strom\t\"Abschlag\"\nzweite Zeile|Ja|-12.34|9|2024-03-10|4711\n"
                                                "-|-|-|-|-|-|-|-"));
        QCOMPARE(m_server.value(QStringLiteral("SELECT string_agg(scheck_art || ' ' || scheckart, '|' ORDER BY 1) "
                                               "FROM scheckar")),
                 QStringLiteral("1 Scheck|2 Barscheck|3 Verrechnungsscheck|9 Eigene Art"));
        // The next type the server numbers comes after the copied ones.
        QCOMPARE(m_server.value(QStringLiteral("INSERT INTO scheckar (scheckart) VALUES ('Neu') RETURNING scheck_art")),
                 QStringLiteral("10"));

        // Once there, never again: the second copy is refused, nothing changes.
        rawExec(dir.path() + QStringLiteral("/SCHECK.DB"),
                QStringLiteral("INSERT INTO Scheck VALUES ('2024-04-01', 1003, 'neu', 'Nein', 1, 1, NULL, NULL);"));
        const QString before = serverChecks();
        const Run again = run({QStringLiteral("--copy-to-server"), dir.path(), m_server.uri()});
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.startsWith(QStringLiteral("talvero: In der Datenbank \u201Escheckbuch\u201C")), qPrintable(again.err));
        QVERIFY2(again.err.contains(QStringLiteral("gibt es schon ein Scheckbuch")), qPrintable(again.err));
        QVERIFY(again.out.isEmpty());
        QCOMPARE(serverChecks(), before);

        // The CSV export reads the server's checkbook in place of a directory.
        const Run exported = run({QStringLiteral("--export-csv"), m_server.uri()});
        QCOMPARE(exported.code, 0);
        QVERIFY2(exported.err.isEmpty(), qPrintable(exported.err));
        const QStringList lines = exported.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].endsWith(QStringLiteral("Ausstelldatum;Schecknummer;Verwendungszweck;Gebucht;Betrag;Scheckart;"
                                                  "Buchdatum")),
                 qPrintable(lines[0]));
        // The register's order: the check without date first (its type 1 by the register's rule).
        QCOMPARE(lines[1], QStringLiteral(";;;;;Scheck;"));
        QVERIFY2(lines[2].startsWith(QStringLiteral("2024-03-01;1001;Miete für März;Nein;")), qPrintable(lines[2]));
        QVERIFY2(lines[3].contains(QStringLiteral(";Eigene Art;2024-03-10")), qPrintable(lines[3]));
        const Run refused = run({QStringLiteral("--export-csv"), QStringLiteral("postgresql://a:geheim@localhost/x")});
        QCOMPARE(refused.code, 1);
        QVERIFY(refused.err.contains(QStringLiteral("~/.pgpass")));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("directory"); // NEW: a checkbook, OLD: a Paradox one, EMPTY: none
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("message");
        QTest::newRow("no checkbook in the directory") << "EMPTY" << "URI" << "die Datei SCHECK.DB fehlt";
        QTest::newRow("no directory") << "EMPTY/fehlt" << "URI" << "existiert nicht";
        QTest::newRow("a Paradox checkbook") << "OLD" << "URI" << "talvero --convert";
        QTest::newRow("a password in the text") << "NEW" << "postgresql://anna:geheim@localhost/scheckbuch"
                                                << "~/.pgpass";
        QTest::newRow("no connection text") << "NEW" << "/tmp/scheckbuch" << "keine Verbindungsangabe";
        QTest::newRow("unknown database") << "NEW" << "URI:gibtsnicht" << "gibt es auf dem Server";
        QTest::newRow("a value the server cannot take") << "BAD" << "URI" << "line 4, column ausstelldatum: \"gestern\"";
        QTest::newRow("one argument too few") << "NEW" << "" << "Aufruf:";
    }

    void refusals()
    {
        QFETCH(QString, directory);
        QFETCH(QString, connection);
        QFETCH(QString, message);
        QTemporaryDir fresh, old, empty, bad;
        writeCheckbook(fresh.path());
        QVERIFY(pxw::writeOldCheckbook(old.path()));
        // A text in a date column, as another program may have left it.
        writeCheckbook(bad.path());
        rawExec(bad.path() + QStringLiteral("/SCHECK.DB"),
                QStringLiteral("INSERT INTO Scheck VALUES ('gestern', 1009, 'x', 'Nein', 1, 1, NULL, NULL);"));
        directory.replace(QStringLiteral("NEW"), fresh.path())
            .replace(QStringLiteral("OLD"), old.path())
            .replace(QStringLiteral("EMPTY"), empty.path())
            .replace(QStringLiteral("BAD"), bad.path());
        if (connection == u"URI")
            connection = m_server.uri();
        else if (connection == u"URI:gibtsnicht")
            connection = m_server.uri(QStringLiteral("gibtsnicht"));
        QStringList arguments{QStringLiteral("--copy-to-server"), directory};
        if (!connection.isEmpty())
            arguments << connection;
        const Run result = run(arguments);
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(!result.err.contains(QStringLiteral("geheim")));
        QVERIFY(result.out.isEmpty());
        QCOMPARE(m_server.value(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename IN "
                                               "('scheck', 'scheckar', 'talvero_schema')")),
                 QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestServerCopy)
#include "tst_servercopy.moc"
