// SPDX-License-Identifier: GPL-3.0-or-later
// The password dialog: what it shows, what it gives back, and the whole way
// from a server that asks for a password through the dialog to an open
// connection, against a private server that wants scram-sha-256.
#include "shell/kennwortdialog.h"

#include "tables/pgbackend.h"
#include "tables/serverlocation.h"

#include "support/privatepostgres.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace testsupport;

namespace {

// Runs action on the password dialog once it is the active modal window;
// fails the test when none comes up within five seconds.
void WhenDialogShows(const std::function<void(TKennwortDialog &)> &action)
{
    // The call returns at once and the timer does the waiting, so it must come before the call
    // that opens the dialog and blocks; the dialog's own event loop then drives the timer. The
    // counter is on the heap because it outlives this function.
    auto *timer = new QTimer;
    auto *ticks = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, action] {
        auto *dialog = qobject_cast<TKennwortDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // The timer is stopped and the counter freed before action runs, since action may
            // close the dialog or start the next wait. deleteLater is needed because this code
            // runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            delete ticks;
            action(*dialog);
            return;
        }
        // 500 ticks of 10 ms make the five seconds.
        if (++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
            delete ticks;
            // Another modal window would keep the blocked caller waiting for good; closing it lets
            // the test end. QFAIL itself leaves only this lambda.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            QFAIL("the password dialog did not show within 5 s");
        }
    });
    timer->start(10);
}

// The keys are added to whatever the field already holds, so after "falsch" the right password
// only arrives intact if the field comes up empty.
void typeAndPress(TKennwortDialog &dialog, const QString &text, QPushButton *button)
{
    QTest::keyClicks(dialog.Edit1, text);
    button->click();
}

} // namespace

class TestKennwortDialog : public QObject {
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<bool>("again");
        QTest::addColumn<bool>("ok");
        QTest::newRow("first ask, OK") << false << true;
        QTest::newRow("asked again, OK") << true << true;
        QTest::newRow("Abbruch") << false << false;
    }

    void answers()
    {
        QFETCH(bool, again);
        QFETCH(bool, ok);
        QWidget parent;
        TKennwortDialog dialog(&parent);
        const TServerPasswordRequest request{QStringLiteral("db.example.org:5432"), QStringLiteral("scheckbuch"),
                                             QStringLiteral("anna"), again};
        // Starts as true so that the check at the end also fails when the action never ran.
        bool secretShown = true;
        WhenDialogShows([&](TKennwortDialog &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Anmeldung am Server"));
            QVERIFY(d.Label1->text().contains(QStringLiteral("db.example.org:5432")));
            QVERIFY(d.Label1->text().contains(QStringLiteral("\u201Eanna\u201C")));
            QVERIFY(d.Label1->text().contains(QStringLiteral("\u201Escheckbuch\u201C")));
            QCOMPARE(d.Label2->isVisible(), again);
            QCOMPARE(d.Edit1->echoMode(), QLineEdit::Password);
            QTest::keyClicks(d.Edit1, QStringLiteral("Geheim 1"));
            secretShown = d.Label1->text().contains(QStringLiteral("Geheim"));
            (ok ? d.BitBtn1 : d.BitBtn2)->click();
        });
        // A value set beforehand shows that Abbruch leaves the caller's string untouched instead
        // of emptying it.
        QString password = QStringLiteral("vorher");
        QCOMPARE(dialog.AskPassword(request, password), ok);
        QCOMPARE(password, ok ? QStringLiteral("Geheim 1") : QStringLiteral("vorher"));
        QVERIFY(!secretShown);
        QVERIFY2(dialog.Edit1->text().isEmpty(), "nothing of the password stays in the dialog");
    }

    // The server wants a password: the installed dialog asks, a wrong one
    // brings it back with its note, the right one opens the table.
    void serverAsksThroughTheDialog()
    {
        const QString reason = PrivatePostgres::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        // libpq would otherwise look for a stored password in the tester's own file. Pointing it
        // to a missing one leaves the dialog as the source.
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
        PrivatePostgres server;
        QString why;
        PrivatePostgres::Options options;
        options.scram = true;
        QVERIFY2(server.start(&why, options), qPrintable(why));
        QString out;
        QVERIFY2(server.sql(QStringLiteral("CREATE ROLE anna LOGIN PASSWORD 'Geheim 1';"), &out), qPrintable(out));
        const QString text = server.uri(QStringLiteral("scheckbuch"), QStringLiteral("checkbook"));
        CreateServerTable(text, QStringLiteral("SCHECK.DB"), {{QStringLiteral("Nr"), TFieldType::ftInteger, 0, false}},
                          {}, nullptr);
        // The table SCHECK.DB is named scheck in the database. Anna gets SELECT and nothing more,
        // which is why the backend must report itself as read-only below.
        QVERIFY(server.sql(QStringLiteral("GRANT SELECT ON scheck TO anna"), &out));

        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        InstallServerPasswordDialog(&window);
        int shown = 0;
        WhenDialogShows([&](TKennwortDialog &first) {
            ++shown;
            QVERIFY(!first.Label2->isVisible());
            // The second wait is set up before the first dialog is answered, because that answer
            // lets the blocked opening go on to its next question.
            WhenDialogShows([&](TKennwortDialog &second) {
                ++shown;
                QVERIFY(second.Label2->isVisible());
                typeAndPress(second, QStringLiteral("Geheim 1"), second.BitBtn1);
            });
            typeAndPress(first, QStringLiteral("falsch"), first.BitBtn1);
        });
        // Does not return until both questions are answered, so the actions above had to be in
        // place first. They may refer to local variables for the same reason.
        auto table = OpenServerTableBackend(server.uri(QStringLiteral("scheckbuch"), QStringLiteral("anna")),
                                            QStringLiteral("SCHECK.DB"));
        QCOMPARE(shown, 2);
        QVERIFY(table->ReadOnly());
        QVERIFY(table->ReadOrder({}).empty());
        // The installed prompt was given the local window, which goes away with this function, and
        // remembered passwords would spare a later connection the question. Both are therefore
        // cleared.
        SetServerPasswordPrompt({});
        ForgetServerPasswords();
    }
};

QTEST_MAIN(TestKennwortDialog)
#include "tst_kennwortdialog.moc"
