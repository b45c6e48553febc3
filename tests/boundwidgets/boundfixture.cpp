// SPDX-License-Identifier: GPL-3.0-or-later
// The test checkbook: creating, filling and opening its two tables; the
// error box and the question recorded.
#include "boundfixture.h"

#include "boundwidgets/boundhooks.h"
#include "store/checkbookfiles.h"

#include <QTest>

// The rows are listed as 30, 10, 40, 20, while Checks is ordered by Schecknummer, so row 0 of the
// open table is check 10 and row 3 is check 40. Tests that name a row number rely on this order.
// Type 7 has no record in Types, which makes the Art of check 40 "unbekannt".
QList<FixtureCheck> BoundFixture::DefaultChecks()
{
    return {
        {30, QStringLiteral("Miete"), 650.0, QStringLiteral("Nein"), 3},
        {10, QStringLiteral("Tanken"), 45.5, QStringLiteral("Ja"), 1},
        {40, QStringLiteral("Geschenk"), 1234.25, QStringLiteral("Nein"), 7},
        {20, QStringLiteral("Strom"), 88.0, QStringLiteral("Nein"), 2},
    };
}

// One cursor creates both files in turn, then Types is filled and opened before Checks, because
// the Art text of every check is looked up in Types.
BoundFixture::BoundFixture(const QList<FixtureCheck> &rows)
{
    const QString dir = m_dir.path();

    TTable maker(QStringLiteral("New_Tbl"));
    maker.SetDatabaseName(dir);
    maker.SetTableName(ScheckarFileName());
    maker.FieldDefs = ScheckarFieldDefs();
    maker.IndexDefs = ScheckarIndexDefs();
    maker.CreateTable();

    maker.SetTableName(ScheckFileName());
    maker.FieldDefs = ScheckFieldDefs();
    maker.IndexDefs = ScheckIndexDefs();
    maker.CreateTable();

    Types.SetDatabaseName(dir);
    Types.SetTableName(ScheckarFileName());
    Types.Open();
    // Nothing sets a key here: the order of the names gives the types 1, 2 and 3 to which the
    // checks refer. The names are UTF-8, so reading them as Latin-1 would spoil "Überweisung".
    for (const char *name : {"Bar", "Überweisung", "Dauerauftrag"}) {
        Types.Append();
        Types.FieldByName(QStringLiteral("Scheckart"))->SetAsString(QString::fromUtf8(name));
        Types.Post();
    }
    Types.First();

    Checks.SetDatabaseName(dir);
    Checks.SetTableName(ScheckFileName());
    Checks.SetIndexFieldNames(QStringLiteral("Schecknummer"));
    Checks.AddField(QStringLiteral("Ausstelldatum"), TFieldType::ftDate);
    Checks.AddField(QStringLiteral("Schecknummer"), TFieldType::ftInteger);
    Checks.AddField(QStringLiteral("Verwendungszweck"), TFieldType::ftString, 60)->SetDisplayWidth(25);
    Checks.AddField(QStringLiteral("Gebucht"), TFieldType::ftString, 10)->SetDisplayWidth(8);
    Art = Checks.AddCalculatedField(QStringLiteral("Art"), TFieldType::ftString, 40);
    Art->SetDisplayWidth(12);
    Checks.AddField(QStringLiteral("Betrag"), TFieldType::ftCurrency);
    Checks.AddField(QStringLiteral("Scheck_art"), TFieldType::ftInteger);
    Checks.AddField(QStringLiteral("Buchdatum"), TFieldType::ftDate);
    Checks.AddField(QStringLiteral("Konto"), TFieldType::ftInteger);
    // The text is worked out on each request from the Scheck_art of the same record. A type below
    // 1 is looked up as 1, so 0 reads "Bar"; type 7 finds no record and reads "unbekannt".
    Art->OnGetText = [this](TField &sender, QString &text, bool) {
        const int type = sender.DataSet()->FieldByName(QStringLiteral("Scheck_art"))->AsInteger();
        const QVariant name = Types.LookupKey(type < 1 ? 1 : type, QStringLiteral("Scheckart"));
        text = name.isValid() ? name.toString() : QStringLiteral("unbekannt");
    };
    Checks.Open();
    for (const FixtureCheck &row : rows) {
        Checks.Append();
        if (row.number != 0)
            Checks.FieldByName(QStringLiteral("Schecknummer"))->SetAsInteger(row.number);
        Checks.FieldByName(QStringLiteral("Verwendungszweck"))->SetAsString(row.purpose);
        Checks.FieldByName(QStringLiteral("Betrag"))->SetAsFloat(row.amount);
        Checks.FieldByName(QStringLiteral("Gebucht"))->SetAsString(row.booked);
        Checks.FieldByName(QStringLiteral("Scheck_art"))->SetAsInteger(row.type);
        Checks.Post();
    }
    // Filling leaves the cursor at the last posted check. Tests start from the lowest number,
    // check 10 with the default rows.
    Checks.First();

    CheckSource.SetDataSet(&Checks);
    TypeSource.SetDataSet(&Types);
}

// The numbers come in ascending order. A change in Checks that is not yet posted does not show
// here, so tests can tell an edited field from a saved one.
QList<int> BoundFixture::StoredNumbers() const
{
    TTable reader(QStringLiteral("reader"));
    reader.SetDatabaseName(m_dir.path());
    reader.SetTableName(ScheckFileName());
    reader.SetIndexFieldNames(QStringLiteral("Schecknummer"));
    reader.Open();
    QList<int> numbers;
    for (int row = 0; row < reader.RowCount(); ++row)
        numbers.append(reader.RowText(row, reader.FieldByName(QStringLiteral("Schecknummer")), false).toInt());
    return numbers;
}

int BoundFixture::CurrentNumber() const
{
    return Checks.FieldByName(QStringLiteral("Schecknummer"))->AsInteger();
}

// Without a match the failure is recorded and only this method returns; the calling test runs on
// with the cursor where it was.
void BoundFixture::GoToNumber(int number)
{
    const TField *field = Checks.FieldByName(QStringLiteral("Schecknummer"));
    for (int row = 0; row < Checks.RowCount(); ++row) {
        if (Checks.RowText(row, field, false).toInt() == number) {
            Checks.GotoRow(row);
            return;
        }
    }
    QFAIL("no check with this number");
}

void RecordBoxes(QStringList &errors)
{
    errors.clear();
    SetErrorHook([&errors](QWidget *, const QString &message) { errors.append(message); });
}

// The one-argument form empties errors and sets the error hook; only the question is added here.
// Holding answer by reference lets a test change it after this call.
void RecordBoxes(QStringList &errors, QStringList &questions, const bool &answer)
{
    RecordBoxes(errors);
    questions.clear();
    SetConfirmHook([&questions, &answer](QWidget *, const QString &question) {
        questions.append(question);
        return answer;
    });
}

void RestoreBoxes()
{
    // An empty function takes a hook out, and with it the references to the test's lists.
    SetConfirmHook({});
    SetErrorHook({});
}
