// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup list and the bound text: what they show for the current
// record, and the lookup list's choice written into the data field.
#include "boundfixture.h"

#include "boundwidgets/dblookupcombo.h"
#include "boundwidgets/dbtext.h"
#include "dates/regional.h"
#include "tables/query.h"

#include "support/windows.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

// Drives a lookup list and a bound label against the tables of a fixture, checking both what they
// show and what lands in the data. Qt Test calls init before and cleanup after each test function
// and data row, so a row gets a new fixture and a new list wired to it. The tests then move the
// check table, press keys or choose by key, and read the outcome from the widget, the dataset
// state and the field. The label test puts its own query, source and label on top of the fixture's
// directory.
class TestDBLookup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheTypeOfTheRecord_data();
    void showsTheTypeOfTheRecord();
    void dropDownList();
    void choosingWritesTheKey_data();
    void choosingWritesTheKey();
    void choiceRefusedWithoutEditing();
    void enterReachesTheKeyHook();
    void boundText_data();
    void boundText();

private:
    // Declared before the list, so it is destroyed after it, the same order cleanup keeps.
    std::unique_ptr<BoundFixture> m_fixture;
    std::unique_ptr<TDBLookupCombo> m_combo;
    QStringList m_errors;
};

void TestDBLookup::init()
{
    m_fixture = std::make_unique<BoundFixture>();
    m_combo = std::make_unique<TDBLookupCombo>();
    // Two sources meet here: the check table supplies the key to show and receives a choice, the
    // type table supplies the entries. Scheck_art is the key on both sides, Scheckart the text on
    // display.
    m_combo->SetDataSource(&m_fixture->CheckSource);
    m_combo->SetDataField(QStringLiteral("Scheck_art"));
    m_combo->SetLookupSource(&m_fixture->TypeSource);
    m_combo->SetLookupField(QStringLiteral("Scheck_art"));
    m_combo->SetLookupDisplay(QStringLiteral("Scheckart"));
    RecordBoxes(m_errors);
}

void TestDBLookup::cleanup()
{
    // The list goes first, since it was given the addresses of sources that live inside the
    // fixture.
    m_combo.reset();
    m_fixture.reset();
    RestoreBoxes();
}

void TestDBLookup::showsTheTypeOfTheRecord_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("key");
    QTest::newRow("type 1") << 10 << "Bar" << "1";
    QTest::newRow("type 3") << 30 << "Dauerauftrag" << "3";
    QTest::newRow("type missing from the list shows nothing") << 40 << "" << "";
}

void TestDBLookup::showsTheTypeOfTheRecord()
{
    QFETCH(int, number);
    QFETCH(QString, shown);
    QFETCH(QString, key);
    m_fixture->GoToNumber(number);
    QCOMPARE(m_combo->DisplayValue(), shown);
    QCOMPARE(m_combo->Value(), key);
    // Showing looks the key up without moving the type table.
    QCOMPARE(m_fixture->Types.CurrentRow(), 0);
}

void TestDBLookup::dropDownList()
{
    QCOMPARE(m_combo->count(), 3);
    QTableView *list = m_combo->ListView();
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Scheckart"));
    QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("Überweisung"));
    QVERIFY(list->showGrid());
    QVERIFY(!list->horizontalHeader()->isHidden());
    // A type added to the table appears once the table is read again.
    m_fixture->Types.Append();
    // Nothing here calls the list, so the count going from 3 to 4 shows that it follows the type
    // table through its source.
    m_fixture->Types.FieldByName(QStringLiteral("Scheckart"))->SetAsString(QStringLiteral("Lastschrift"));
    m_fixture->Types.Post();
    QCOMPARE(m_combo->count(), 4);
}

void TestDBLookup::choosingWritesTheKey_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("Down key on the closed list") << true;
    QTest::newRow("chosen from code") << false;
}

void TestDBLookup::choosingWritesTheKey()
{
    QFETCH(bool, byKeyboard);
    m_fixture->GoToNumber(20); // type 2
    m_combo->show();
    if (!testsupport::waitForActive(m_combo.get(), QStringLiteral("the lookup list")))
        return;
    // Both ways must end on key 3: Down moves one entry on from type 2, ChooseValue takes the key
    // as text.
    if (byKeyboard)
        QTest::keyClick(m_combo.get(), Qt::Key_Down);
    else
        QVERIFY(m_combo->ChooseValue(QStringLiteral("3")));
    // The test never calls Edit, so this state shows that the choice itself opened the record.
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsEdit);
    QCOMPARE(m_fixture->Checks.FieldByName(QStringLiteral("Scheck_art"))->AsInteger(), 3);
    QCOMPARE(m_combo->DisplayValue(), QStringLiteral("Dauerauftrag"));
    QCOMPARE(m_fixture->Art->DisplayText(), QStringLiteral("Dauerauftrag"));
    // Posting, refreshing and finding check 20 again shows that the key was stored and did not
    // just sit in the edited record.
    m_fixture->Checks.Post();
    m_fixture->Checks.Refresh();
    m_fixture->GoToNumber(20);
    QCOMPARE(m_fixture->Checks.FieldByName(QStringLiteral("Scheck_art"))->AsInteger(), 3);
    // A key that is not in the list is no choice.
    QVERIFY(!m_combo->ChooseValue(QStringLiteral("9")));
}

void TestDBLookup::choiceRefusedWithoutEditing()
{
    // With AutoEdit off the choice may not open the record, so the list has to go on showing the
    // old type. The current check has type 1; an accepted Down would have given type 2.
    m_fixture->CheckSource.AutoEdit = false;
    m_combo->show();
    if (!testsupport::waitForActive(m_combo.get(), QStringLiteral("the lookup list")))
        return;
    QTest::keyClick(m_combo.get(), Qt::Key_Down);
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsBrowse);
    QCOMPARE(m_combo->DisplayValue(), QStringLiteral("Bar"));
    QCOMPARE(m_fixture->Checks.FieldByName(QStringLiteral("Scheck_art"))->AsInteger(), 1);
}

void TestDBLookup::enterReachesTheKeyHook()
{
    QList<ushort> seen;
    m_combo->OnKeyPress = [&](QChar &key) {
        seen.append(key.unicode());
        if (key.unicode() == 13)
            m_fixture->Checks.Next(); // what a handler might do with Enter
    };
    m_combo->show();
    if (!testsupport::waitForActive(m_combo.get(), QStringLiteral("the lookup list")))
        return;
    // Return and the keypad's Enter are different Qt keys, yet both must arrive as character 13.
    // Each press runs Next once, so the table goes from check 10 over 20 to 30.
    QTest::keyClick(m_combo.get(), Qt::Key_Return);
    QTest::keyClick(m_combo.get(), Qt::Key_Enter);
    QCOMPARE(seen, (QList<ushort>{13, 13}));
    QCOMPARE(m_fixture->CurrentNumber(), 30);
    QCOMPARE(m_combo->DisplayValue(), QStringLiteral("Dauerauftrag"));
}

void TestDBLookup::boundText_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");
    // The three amounts add up to 1972.25; FormatCurrency builds the expected text, so the row
    // does not fix a regional format.
    QTest::newRow("sum of the open checks") << "WHERE Gebucht='Nein'" << FormatCurrency(650.0 + 1234.25 + 88.0);
    // SUM over no rows is NULL in SQL, which must show as empty text and not as a zero amount.
    QTest::newRow("sum over no checks is empty") << "WHERE Gebucht='vielleicht'" << "";
}

void TestDBLookup::boundText()
{
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    TQuery sum(QStringLiteral("SQL_Schecks"));
    sum.SetDatabaseName(m_fixture->Directory());
    // The field carries the alias that the SELECT gives the sum, and the label binds to the same
    // name.
    sum.AddField(QStringLiteral("Summe"), TFieldType::ftCurrency);
    sum.SetSQL({QStringLiteral("SELECT SUM(Betrag) As Summe"), QStringLiteral("FROM Scheck"), condition});
    TDataSource source(QStringLiteral("Scr_Sql_Schecks"));
    source.SetDataSet(&sum);
    TDBText text;
    text.setFont(QFont(QStringLiteral("Liberation Sans"), 15, QFont::Bold));
    // This width is the floor for the automatic sizing: the label has it before Open and must
    // return to it after Close.
    text.resize(40, 17);
    text.SetAutoSize(true);
    text.SetDataSource(&source);
    text.SetDataField(QStringLiteral("Summe"));
    QCOMPARE(text.text(), QString());
    QCOMPARE(text.width(), 40);
    sum.Open();
    QCOMPARE(text.text(), expected);
    // A sum wider than the label is shown whole; the label never shrinks
    // below the width it was given.
    QVERIFY(text.width() >= text.fontMetrics().horizontalAdvance(expected));
    QVERIFY(text.width() >= 40);
    sum.Close();
    QCOMPARE(text.text(), QString());
    QCOMPARE(text.width(), 40);

    // A text field of the check table follows the current record.
    TDBText purpose;
    purpose.SetDataSource(&m_fixture->CheckSource);
    purpose.SetDataField(QStringLiteral("Verwendungszweck"));
    QCOMPARE(purpose.text(), QStringLiteral("Tanken"));
    m_fixture->Checks.Last();
    QCOMPARE(purpose.text(), QStringLiteral("Geschenk"));
}

// Supplies main with the application object that widgets need. The moc include has to follow
// because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDBLookup)
#include "tst_dblookup.moc"
