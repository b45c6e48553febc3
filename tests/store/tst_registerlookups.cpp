// SPDX-License-Identifier: GPL-3.0-or-later
// What the register looks up in the checkbook through SQL, and how the
// windows name a checkbook: the check that has a number, the earlier
// purposes over the newest checks only, the widest amount, and the short
// name and the shown location of a directory or a server connection (never
// with its password).
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "store/checkbookname.h"

#include "support/germandates.h"
#include "support/rawsqlite.h"

#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

class TestRegisterLookups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetRegionalSettings(german()); }

    void names_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("directory") << "/home/anna/Scheckbuch 2026" << "Scheckbuch 2026" << "/home/anna/Scheckbuch 2026";
        QTest::newRow("trailing slash") << "/home/anna/Bücher/" << "Bücher" << "/home/anna/Bücher/";
        QTest::newRow("the root") << "/" << "/" << "/";
        QTest::newRow("URI with password") << "postgresql://anna:geheim@db.example.org:5432/haushalt"
                                           << "haushalt" << "postgresql://anna:***@db.example.org:5432/haushalt";
        QTest::newRow("URI, password parameter") << "postgres://db/haushalt?sslmode=require&password=geheim"
                                                 << "haushalt" << "postgres://db/haushalt?sslmode=require&password=***";
        QTest::newRow("URI, only a password parameter") << "postgresql://db/kasse?password=geheim" << "kasse"
                                                        << "postgresql://db/kasse?password=***";
        QTest::newRow("URI, an @ in the password") << "postgresql://anna:ge@heim@db/kasse" << "kasse"
                                                   << "postgresql://anna:***@db/kasse";
        QTest::newRow("URI, database as parameter") << "postgresql://anna@db?dbname=kasse" << "kasse"
                                                    << "postgresql://anna@db?dbname=kasse";
        QTest::newRow("URI, no database: the text") << "postgresql://anna@db.example.org" << "postgresql://anna@db.example.org"
                                                    << "postgresql://anna@db.example.org";
        QTest::newRow("service") << "service=haushalt" << "haushalt" << "service=haushalt";
        QTest::newRow("service with password") << "service=haushalt password='ge heim' dbname=kasse" << "kasse"
                                               << "service=haushalt password=*** dbname=kasse";
    }
    void names()
    {
        QFETCH(QString, location);
        QFETCH(QString, shortName);
        QFETCH(QString, shown);
        QCOMPARE(CheckbookShortName(location), shortName);
        QCOMPARE(CheckbookLocationText(location), shown);
        QVERIFY(!CheckbookLocationText(location).contains(QStringLiteral("geheim")));
        QVERIFY(!CheckbookLocationText(location).contains(QStringLiteral("heim'")));
    }

    // The lookups read the checkbook as it is on disk, also right after
    // another program wrote it; purposes come from the newest checks only,
    // however many there are.
    void lookups()
    {
        QTemporaryDir dir;
        CreateDefaultCheckbook(dir.path());
        const QString checks = dir.filePath(ScheckFileName());
        // The oldest check has a purpose of its own, beyond the newest ones.
        rawExec(checks, QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, "
                                       "Betrag, Scheck_art) VALUES ('2000-01-01', 1, 'Uralt', 'Nein', 1, 1)"));
        rawExec(checks, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, "
                                       "Betrag, Scheck_art) SELECT date('2010-01-01', '+' || i || ' days'), "
                                       "1000 + i, 'Umzug ' || (i % 3), 'Nein', i * 0.5, 1 FROM n")
                            .arg(HauptfensterData::RecentChecks));
        Checkbook book;
        book.BindCheckbook(dir.path());
        HauptfensterData &data = book.Hauptfenster;

        QCOMPARE(data.PurposesBeginningWith(QStringLiteral("u"), 8),
                 (QStringList{QStringLiteral("Umzug 2"), QStringLiteral("Umzug 1"), QStringLiteral("Umzug 0")}));
        QCOMPARE(data.PurposesBeginningWith(QStringLiteral("Ural"), 8), QStringList());
        QCOMPARE(data.PurposesBeginningWith(QStringLiteral("umzug 1"), 1), QStringList{QStringLiteral("Umzug 1")});

        QCOMPARE(data.IssueDateOfNumber(1), std::optional<QString>(QStringLiteral("01.01.2000")));
        QCOMPARE(data.IssueDateOfNumber(999), std::optional<QString>());
        // The widest amount is computed on a thread of its own from the
        // binding on, which leaves it closed; its Open takes that result.
        QVERIFY(!data.SQL_Breite.Active());
        QTRY_VERIFY_WITH_TIMEOUT(!data.SQL_Breite.RunningAhead(), 10000);
        QCOMPARE(data.SQL_Breite.ExecutionCount(), 1);
        data.SQL_Breite.Open();
        QCOMPARE(data.SQL_Breite.ExecutionCount(), 1);
        QCOMPARE(data.SQL_BreiteBetrag->AsFloat(), HauptfensterData::RecentChecks * 0.5);

        // Another program's check: found at once.
        rawExec(checks, QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, "
                                       "Betrag, Scheck_art) VALUES ('2070-01-01', 999, 'Ufer', 'Nein', -99999, 1)"));
        QCOMPARE(data.IssueDateOfNumber(999), std::optional<QString>(QStringLiteral("01.01.2070")));
        QCOMPARE(data.PurposesBeginningWith(QStringLiteral("U"), 2), (QStringList{QStringLiteral("Ufer"), QStringLiteral("Umzug 2")}));
    }
};

QTEST_MAIN(TestRegisterLookups)
#include "tst_registerlookups.moc"
