// SPDX-License-Identifier: GPL-3.0-or-later
// The bound edit: which characters it takes, when it starts editing, Escape,
// writing into the field and the field's refusal, and its key hook.
#include "boundfixture.h"

#include "boundwidgets/dbedit.h"
#include "boundwidgets/dbgrid.h"
#include "dates/regional.h"
#include "tables/dberrors.h"

#include "support/windows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Adds an "s" at the end of the edit's text, typed or pasted.
void addAtEnd(TDBEdit *edit, bool byKey)
{
    // The cursor goes to the end with nothing selected. With a selection, the "s" would replace
    // the text instead of making "Tanken" into "Tankens".
    edit->end(false);
    if (byKey) {
        QTest::keyClick(edit, Qt::Key_S);
    } else {
        // Pasting changes the text without a character key, so it reaches the edit by another way
        // than typing does.
        QGuiApplication::clipboard()->setText(QStringLiteral("s"));
        edit->paste();
    }
}

// text with each '.' as the decimal separator in force.
QString withDecimalSeparator(const char *text)
{
    // With a comma in force, "1.1.2" becomes "1,1,2". Typing the plain dots would test a different
    // refusal there, since the edit may not take a dot at all.
    return QString::fromLatin1(text).replace(u'.', Regional().decimalSeparator);
}

} // namespace

// Each test, and each row of a data table, runs between init and cleanup with its own checkbook
// and window. A test makes its edits with makeEdit, shows them with showWithFocus if it needs
// keys, and then compares the edit's text, the state of Checks and the messages in m_errors. The
// first record is check 10, "Tanken", 45.5.
class TestDBEdit : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void acceptsOnlyWhatTheFieldAllows_data();
    void acceptsOnlyWhatTheFieldAllows();
    void firstChangeStartsEditing_data();
    void firstChangeStartsEditing();
    void refusedEditUndoesTheChange_data();
    void refusedEditUndoesTheChange();
    void escapeUndoesTheField();
    void followsTheRecord();
    void updateDataWritesOnSave();
    void conversionErrorOnSave();
    void conversionErrorOnLeaving();
    void leavingForTheGridReportsOnce();
    void altToTheMenuBarIsNoLeaving();
    void ctrlBackspaceChangesNothing();
    void keyPressHookRunsFirst();

private:
    TDBEdit *makeEdit(const QString &fieldName);
    bool showWithFocus(QWidget *widget);

    std::unique_ptr<BoundFixture> m_fixture;
    // Owns the edits made by makeEdit. They point at a source inside m_fixture, so the window has
    // to go before the fixture.
    std::unique_ptr<QWidget> m_window;
    QStringList m_errors;
    // How often Checks has entered editing since init, counted by its AfterEdit event.
    int m_afterEdit = 0;
};

// The fixture opens its tables and stands on check 10 before any edit is attached. The layout
// belongs to the window, and makeEdit needs it there.
void TestDBEdit::init()
{
    m_fixture = std::make_unique<BoundFixture>();
    m_window = std::make_unique<QWidget>();
    new QVBoxLayout(m_window.get());
    m_afterEdit = 0;
    // A test that sets AfterEdit itself replaces this counter, and m_afterEdit then stays 0.
    m_fixture->Checks.AfterEdit = [this](TDataSet &) { ++m_afterEdit; };
    RecordBoxes(m_errors);
}

// The window goes first because its edits still refer to the fixture's CheckSource. The hooks are
// reset last, so a message raised while the others are torn down still lands in m_errors.
void TestDBEdit::cleanup()
{
    m_window.reset();
    m_fixture.reset();
    RestoreBoxes();
}

// The window owns the edit, so tests keep the plain pointer and never delete it. The edit shows
// the current record's value as soon as source and field are set, even before the window is
// visible.
TDBEdit *TestDBEdit::makeEdit(const QString &fieldName)
{
    auto *edit = new TDBEdit(m_window.get());
    edit->SetDataSource(&m_fixture->CheckSource);
    edit->SetDataField(fieldName);
    m_window->layout()->addWidget(edit);
    return edit;
}

// Shows the window and, once it has the keyboard, gives widget the focus;
// false when the window did not become active (the failure is reported).
bool TestDBEdit::showWithFocus(QWidget *widget)
{
    m_window->show();
    if (!testsupport::waitForActive(m_window.get(), QStringLiteral("the window of the edits")))
        return false;
    widget->setFocus();
    return true;
}

void TestDBEdit::acceptsOnlyWhatTheFieldAllows_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // The letters are dropped one by one and the digits around them stay: "1a2b" leaves "12".
    QTest::newRow("number takes digits only") << "Schecknummer" << "1a2b" << "12";
    QTest::newRow("text takes letters and digits") << "Verwendungszweck" << "Öl 5x" << "Öl 5x";
    // Gebucht is declared with size 10 in the fixture, so the last two of the twelve letters are
    // not taken.
    QTest::newRow("text is cut at its size") << "Gebucht" << "abcdefghijkl" << "abcdefghij";
    QTest::newRow("amount takes no letters") << "Betrag" << "12x5" << "125";
}

void TestDBEdit::acceptsOnlyWhatTheFieldAllows()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TDBEdit *edit = makeEdit(field);
    if (!showWithFocus(edit))
        return;
    // The first typed character replaces the stored value. Without the selection, "12" would be
    // added to the "10" already there.
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), expected);
}

void TestDBEdit::firstChangeStartsEditing_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("typed character") << true;
    QTest::newRow("pasted text") << false;
}

// Runs once with a key and once with the clipboard; both have to put Checks into editing before
// the new text stands.
void TestDBEdit::firstChangeStartsEditing()
{
    QFETCH(bool, byKey);
    TDBEdit *edit = makeEdit(QStringLiteral("Verwendungszweck"));
    if (!showWithFocus(edit))
        return;
    // The starting point of the test: check 10 is current and nobody has begun to edit it.
    QCOMPARE(edit->text(), QStringLiteral("Tanken"));
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsBrowse);
    addAtEnd(edit, byKey);
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsEdit);
    // One change may start editing only once, even if the edit notices it in more than one place.
    QCOMPARE(m_afterEdit, 1);
    QCOMPARE(edit->text(), QStringLiteral("Tankens"));
    QVERIFY(edit->Modified());
    // Further changes do not start again.
    QTest::keyClick(edit, Qt::Key_X);
    QCOMPARE(m_afterEdit, 1);
    QCOMPARE(edit->text(), QStringLiteral("Tankensx"));
}

// A record that cannot be edited (the source forbids starting edits, or the
// dataset refuses with its own error) keeps the edit's text as it was.
void TestDBEdit::refusedEditUndoesTheChange_data()
{
    // byKey chooses typing or pasting. viaError chooses the kind of refusal: an exception out of
    // AfterEdit, or a source that does not start edits by itself.
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("viaError");
    QTest::newRow("no AutoEdit, typed") << true << false;
    QTest::newRow("no AutoEdit, pasted") << false << false;
    QTest::newRow("edit fails, typed") << true << true;
}

// Whichever way the edit is refused, the "s" must vanish from the text, Modified must be false and
// the field must keep "Tanken".
void TestDBEdit::refusedEditUndoesTheChange()
{
    QFETCH(bool, byKey);
    QFETCH(bool, viaError);
    TDBEdit *edit = makeEdit(QStringLiteral("Verwendungszweck"));
    // This replaces the counter from init. The exception comes while the edit is starting the
    // editing, so the edit itself has to deal with it.
    if (viaError)
        m_fixture->Checks.AfterEdit = [](TDataSet &) { throw Exception(QStringLiteral("gesperrt")); };
    else
        m_fixture->CheckSource.AutoEdit = false;
    if (!showWithFocus(edit))
        return;
    addAtEnd(edit, byKey);
    QCOMPARE(edit->text(), QStringLiteral("Tanken"));
    QVERIFY(!edit->Modified());
    QCOMPARE(m_fixture->Checks.FieldByName(QStringLiteral("Verwendungszweck"))->AsString(), QStringLiteral("Tanken"));
    // With AutoEdit off the refusal is silent; an exception from the dataset has to reach the
    // error box.
    QCOMPARE(m_errors.isEmpty(), !viaError);
}

// Typing "99" starts editing and Escape brings back the field's "10", which shows that the typed
// text had not been written into the field.
void TestDBEdit::escapeUndoesTheField()
{
    TDBEdit *edit = makeEdit(QStringLiteral("Schecknummer"));
    if (!showWithFocus(edit))
        return;
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("99"));
    QCOMPARE(edit->text(), QStringLiteral("99"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), QStringLiteral("10"));
    QVERIFY(!edit->Modified());
    // Escape takes back the edit's change, not the record's editing state.
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsEdit);
    // Saving after Escape must not bring "99" back; the file still holds check 10.
    m_fixture->Checks.Post();
    QCOMPARE(m_fixture->StoredNumbers(), (QList<int>{10, 20, 30, 40}));
}

// The window is never shown here: the edits follow the dataset through their source and need
// neither focus nor visibility.
void TestDBEdit::followsTheRecord()
{
    TDBEdit *number = makeEdit(QStringLiteral("Schecknummer"));
    TDBEdit *purpose = makeEdit(QStringLiteral("Verwendungszweck"));
    QCOMPARE(number->text(), QStringLiteral("10"));
    // The next record by Schecknummer is check 20, "Strom", although it was the last one added.
    m_fixture->Checks.Next();
    QCOMPARE(number->text(), QStringLiteral("20"));
    QCOMPARE(purpose->text(), QStringLiteral("Strom"));
    // A field written by code shows at once; the other edit stays.
    m_fixture->Checks.Edit();
    m_fixture->Checks.FieldByName(QStringLiteral("Schecknummer"))->SetAsInteger(21);
    QCOMPARE(number->text(), QStringLiteral("21"));
    QCOMPARE(purpose->text(), QStringLiteral("Strom"));
    // A closed table has no record, so the edit must not go on showing 21.
    m_fixture->Checks.Close();
    QCOMPARE(number->text(), QString());
}

// Typed text stays in the edit until the save asks for it. The test looks at the field before the
// save, inside BeforePost and in the file, and finds "Tanken", "Benzin" and "Benzin".
void TestDBEdit::updateDataWritesOnSave()
{
    TDBEdit *purpose = makeEdit(QStringLiteral("Verwendungszweck"));
    TDBEdit *number = makeEdit(QStringLiteral("Schecknummer"));
    if (!showWithFocus(purpose))
        return;
    purpose->selectAll();
    QTest::keyClicks(purpose, QStringLiteral("Benzin"));
    // The field still holds the old text until the record is saved.
    QCOMPARE(m_fixture->Checks.FieldByName(QStringLiteral("Verwendungszweck"))->AsString(), QStringLiteral("Tanken"));
    QString seenInBeforePost;
    // The edit has to hand over its text before this event, or save rules that check the fields
    // here would judge the old value.
    m_fixture->Checks.BeforePost = [&](TDataSet &dataSet) {
        seenInBeforePost = dataSet.FieldByName(QStringLiteral("Verwendungszweck"))->AsString();
    };
    m_fixture->Checks.Post();
    QCOMPARE(seenInBeforePost, QStringLiteral("Benzin"));
    QVERIFY(!purpose->Modified());
    QCOMPARE(number->text(), QStringLiteral("10"));

    // A second cursor reads what was stored, not the buffer of Checks. Ordered by Schecknummer, it
    // opens on check 10, the record just saved.
    TTable reader(QStringLiteral("reader"));
    reader.SetDatabaseName(m_fixture->Directory());
    reader.SetTableName(QStringLiteral("SCHECK.DB"));
    reader.SetIndexFieldNames(QStringLiteral("Schecknummer"));
    reader.Open();
    QCOMPARE(reader.FieldByName(QStringLiteral("Verwendungszweck"))->AsString(), QStringLiteral("Benzin"));
}

// A failed save must lose nothing: the exception reaches the caller of Post, the record stays in
// editing and the edit keeps the text for correction.
void TestDBEdit::conversionErrorOnSave()
{
    TDBEdit *amount = makeEdit(QStringLiteral("Betrag"));
    if (!showWithFocus(amount))
        return;
    amount->selectAll();
    // Each character on its own is allowed in an amount, so the edit takes them all. Only the
    // conversion of the whole text fails.
    const QString bad = withDecimalSeparator("1.1.2");
    QTest::keyClicks(amount, bad);
    QCOMPARE(amount->text(), bad);
    try {
        m_fixture->Checks.Post();
        QFAIL("the save went through");
    } catch (const Exception &e) {
        // The message names both the refused text and the field.
        QCOMPARE(e.message(), DbMessages::InvalidFloatValue().arg(bad, QStringLiteral("Betrag")));
    }
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsEdit);
    QCOMPARE(amount->text(), bad);
    QVERIFY(amount->Modified());
}

// Leaving an edit writes its text into the field without saving the record. A refused text is
// reported and the focus comes back, while "77" goes through.
void TestDBEdit::conversionErrorOnLeaving()
{
    TDBEdit *amount = makeEdit(QStringLiteral("Betrag"));
    TDBEdit *purpose = makeEdit(QStringLiteral("Verwendungszweck"));
    if (!showWithFocus(amount))
        return;
    amount->selectAll();
    const QString bad = withDecimalSeparator("1.1.2");
    QTest::keyClicks(amount, bad);
    purpose->setFocus(Qt::TabFocusReason);
    // The wait lets the event loop run, so the report and the return of the focus may come after
    // setFocus has returned.
    QTRY_COMPARE(m_errors.size(), 1);
    QCOMPARE(m_errors.first(), DbMessages::InvalidFloatValue().arg(bad, QStringLiteral("Betrag")));
    QTRY_VERIFY(amount->hasFocus());
    QCOMPARE(amount->text(), bad);

    // A good amount is written when leaving.
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("77"));
    purpose->setFocus(Qt::TabFocusReason);
    // No Post has run, so the 77 got into the field by leaving alone.
    QCOMPARE(m_fixture->Checks.FieldByName(QStringLiteral("Betrag"))->AsFloat(), 77.0);
    QVERIFY(!amount->Modified());
    // Still the one message from the refused amount; the good one adds none.
    QCOMPARE(m_errors.size(), 1);
}

// A click into the grid with a refused amount pending: the grid's move runs
// into the same refusal through the save. One message, no move, and the
// focus back in the edit.
void TestDBEdit::leavingForTheGridReportsOnce()
{
    TDBEdit *amount = makeEdit(QStringLiteral("Betrag"));
    auto *grid = new TDBGrid(m_window.get());
    grid->SetDataSource(&m_fixture->CheckSource);
    // Row 2 has to be visible, as the click goes to the centre of its rectangle.
    grid->setMinimumHeight(200);
    m_window->layout()->addWidget(grid);
    if (!showWithFocus(amount))
        return;
    amount->selectAll();
    const QString bad = withDecimalSeparator("2.2.");
    QTest::keyClicks(amount, bad);
    // Row 2 is check 30, another record than the current one, so the click asks the dataset to
    // move and therefore to save.
    const QRect row = grid->visualRect(grid->GridModel()->index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_VERIFY(amount->hasFocus());
    // A second report may still be queued when the focus is back. Running the queue first makes
    // the exact comparison with one message meaningful.
    testsupport::runQueuedWork();
    QCOMPARE(m_errors, QStringList{DbMessages::InvalidFloatValue().arg(bad, QStringLiteral("Betrag"))});
    QCOMPARE(m_fixture->CurrentNumber(), 10);
    // The grid's own selection must return to check 10 as well, or it would mark a record on which
    // the dataset does not stand.
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(amount->text(), bad);
}

// Alt puts the keys in the menu bar for a moment: a text the field refuses
// is neither reported nor does the edit pull the focus back. A click on
// another control from there leaves the edit after all.
void TestDBEdit::altToTheMenuBarIsNoLeaving()
{
    auto *bar = new QMenuBar(m_window.get());
    bar->addMenu(QStringLiteral("&Datei"))->addAction(QStringLiteral("&Beenden"));
    m_window->layout()->setMenuBar(bar);
    TDBEdit *amount = makeEdit(QStringLiteral("Betrag"));
    TDBEdit *purpose = makeEdit(QStringLiteral("Verwendungszweck"));
    if (!showWithFocus(amount))
        return;
    amount->selectAll();
    const QString bad = withDecimalSeparator("3.3.3");
    QTest::keyClicks(amount, bad);
    // The focus reason is what sets this apart from leaving for another control. Giving it
    // directly does without a real Alt key press.
    bar->setFocus(Qt::MenuBarFocusReason);
    QVERIFY(bar->hasFocus());
    // A report or a pull on the focus that is only queued would show up in the checks below.
    testsupport::runQueuedWork();
    QVERIFY(m_errors.isEmpty());
    QVERIFY(bar->hasFocus());
    QCOMPARE(amount->text(), bad);
    QVERIFY(amount->Modified());

    // The focus now goes from the menu bar to the other edit, so amount gets no second loss of
    // focus of its own. The pending text must be reported all the same.
    purpose->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(m_errors, QStringList{DbMessages::InvalidFloatValue().arg(bad, QStringLiteral("Betrag"))});
    QTRY_VERIFY(amount->hasFocus());
    QCOMPARE(amount->text(), bad);
}

// Ctrl+Backspace types DEL: the hook sees it, the text and the record stay.
void TestDBEdit::ctrlBackspaceChangesNothing()
{
    TDBEdit *edit = makeEdit(QStringLiteral("Verwendungszweck"));
    QList<ushort> seen;
    // 127 is the code of DEL. The hook only records here and leaves the key as it is, so it is the
    // edit that has to ignore it.
    edit->OnKeyPress = [&](QChar &key) { seen.append(key.unicode()); };
    if (!showWithFocus(edit))
        return;
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(seen, QList<ushort>{127});
    QCOMPARE(edit->text(), QStringLiteral("Tanken"));
    // A character that changes no text must not start editing either.
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsBrowse);
}

// The hook may swallow a key by setting it to the null character. The test swallows "q" and Return
// and lets "a" through, so only "a" reaches the text.
void TestDBEdit::keyPressHookRunsFirst()
{
    TDBEdit *edit = makeEdit(QStringLiteral("Verwendungszweck"));
    QList<ushort> seen;
    edit->OnKeyPress = [&](QChar &key) {
        seen.append(key.unicode());
        if (key == u'q' || key.unicode() == 13)
            key = QChar(0);
    };
    if (!showWithFocus(edit))
        return;
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Q);
    QCOMPARE(edit->text(), QStringLiteral("Tanken"));
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsBrowse); // a consumed key starts nothing
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_A);
    // Swallowed keys are in the list too, in the order typed: the hook gets each of them before
    // the edit acts.
    QCOMPARE(seen, (QList<ushort>{u'q', 13, u'a'}));
    QCOMPARE(edit->text(), QStringLiteral("Tankena"));
}

// Creates the application that widgets need, then runs the private slots, with init and cleanup
// around every test and data row.
QTEST_MAIN(TestDBEdit)
#include "tst_dbedit.moc"
