// SPDX-License-Identifier: GPL-3.0-or-later
// The search of the register in the engine: the rule (typed words against
// rows), the pass that applies it to many rows kept equal to the rule over
// random rows and several regional settings, and a filtered check table:
// its rows, the count of all checks and the sum of those shown, checks saved
// under the filter kept until it changes, and the same totals from the
// seam's default for backends that do not gather them themselves.
#include "tables/rowfilter.h"
#include "tables/table.h"

#include "dates/datetext.h"
#include "dates/regional.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "store/checksearch.h"

#include "support/germandates.h"
#include "support/rawsqlite.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using namespace testsupport;

namespace {

// The searched columns as the check table has them: issue date, number,
// purpose, amount.
const QList<TFieldDef> Columns = {
    {QStringLiteral("Ausstelldatum"), TFieldType::ftDate, 0, false},
    {QStringLiteral("Schecknummer"), TFieldType::ftInteger, 0, false},
    {QStringLiteral("Verwendungszweck"), TFieldType::ftString, 60, false},
    {QStringLiteral("Betrag"), TFieldType::ftCurrency, 0, false},
};

TRowFilter filterOf(const QString &typed)
{
    TRowFilter filter;
    filter.words = SearchWords(typed);
    filter.columns = {1, 2, 3, 0};
    return filter;
}

// The texts a row is searched by, by column.
QStringList searchTexts(const std::vector<TValue> &values)
{
    QStringList texts;
    for (qsizetype c = 0; c < Columns.size(); ++c)
        texts << SearchTextOfValue(values[static_cast<size_t>(c)], Columns[c]);
    return texts;
}

// The rule as it reads: every word in the folded text of some column.
bool byDefinition(const TRowFilter &filter, const QStringList &texts)
{
    for (const QString &word : filter.words) {
        bool found = false;
        for (int c : filter.columns)
            found = found || texts[c].contains(word);
        if (!found)
            return false;
    }
    return true;
}

TValue day(int year, int month, int dayOfMonth)
{
    return EncodeDate(year, month, dayOfMonth);
}

using Row = std::vector<TValue>;

// A check's values: date, number, purpose, amount.
Row check(TValue date, TValue number, TValue purpose, TValue amount)
{
    return {std::move(date), std::move(number), std::move(purpose), std::move(amount)};
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RegionalSettings)

class TestSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetRegionalSettings(german()); }
    void cleanupTestCase() { SetRegionalSettings(RegionalSettings()); }

    void rule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("kept");
        const Row rent = check(day(2026, 3, 1), qint64(4711), text("Miete März"), 1234.5);
        QTest::newRow("words in two columns") << text("Miete 2026") << rent << true;
        QTest::newRow("every word must be found") << text("Miete 2025") << rent << false;
        QTest::newRow("a word of the purpose") << text("märz") << rent << true;
        QTest::newRow("case and umlauts folded") << text("MIETE MARZ") << rent << true;
        QTest::newRow("ae is no a-umlaut") << text("maerz") << rent << false;
        QTest::newRow("amount as shown") << text("1.234,50") << rent << true;
        QTest::newRow("amount as typed") << text("1234,50") << rent << true;
        QTest::newRow("amount with its sign") << text("234,50 €") << rent << true;
        QTest::newRow("cents of another amount") << text("1234,51") << rent << false;
        QTest::newRow("month and year of the date") << text("03.2026") << rent << true;
        QTest::newRow("date as shown, whole") << text("01.03.2026") << rent << true;
        QTest::newRow("date in another order") << text("2026-03") << rent << false;
        QTest::newRow("part of the number") << text("471") << rent << true;
        QTest::newRow("a letter is in no number") << text("e4711") << rent << false;
        QTest::newRow("blanks only: every row") << text("   ") << rent << true;
        QTest::newRow("a word in a column not searched")
            << text("Ja") << check(day(2026, 3, 1), qint64(1), text("Strom"), 10.0) << false;
        QTest::newRow("amount 50,50") << text("50,50") << check(day(2026, 1, 5), qint64(2), text("Strom"), 50.5) << true;
        QTest::newRow("negative amount") << text("-12,50")
                                         << check(day(2026, 1, 5), qint64(2), text("Gutschrift"), -12.5) << true;
        QTest::newRow("amount that rounds to zero has no sign")
            << text("-0,00") << check(day(2026, 1, 5), qint64(2), text("Rest"), -0.001) << false;
        QTest::newRow("sharp s is ss") << text("strasse")
                                       << check(day(2026, 1, 5), qint64(3), text("Straßenreinigung"), 5.0) << true;
        QTest::newRow("capital sharp s is ss too")
            << text("straße") << check(day(2026, 1, 5), qint64(3), text("STRAẞENREINIGUNG"), 5.0) << true;
        QTest::newRow("accents folded") << text("cafe") << check(day(2026, 1, 5), qint64(4), text("Café"), 5.0)
                                        << true;
        QTest::newRow("empty values hold nothing")
            << text("0") << check(std::monostate(), std::monostate(), std::monostate(), std::monostate()) << false;
        QTest::newRow("a date kept as text is searched as text")
            << text("unbekannt") << check(text("unbekannt"), qint64(5), text("Alt"), 1.0) << true;
        QTest::newRow("an amount that is no number")
            << text("inf") << check(day(2026, 1, 5), qint64(6), text("Kaputt"), std::numeric_limits<double>::infinity())
            << true;
    }
    // Typed words against rows: what the rule keeps, through the pass and
    // by the rule's own words alike.
    void rule()
    {
        QFETCH(QString, typed);
        QFETCH(Row, row);
        QFETCH(bool, kept);
        const TRowFilter filter = filterOf(typed);
        QCOMPARE(RowMatchesFilter(filter, Columns, row.data()), kept);
        QCOMPARE(byDefinition(filter, searchTexts(row)), kept);
    }

    void passKeepsWhatTheRuleKeeps_data()
    {
        QTest::addColumn<RegionalSettings>("settings");
        QTest::newRow("German") << german();
        QTest::newRow("the original's defaults") << RegionalSettings();
        RegionalSettings names = german();
        names.shortDateFormat = QStringLiteral("ddd d. mmmm yyyy");
        names.currencyString = QStringLiteral("EUR");
        names.currencyFormat = 1;
        names.negCurrFormat = 4;
        names.currencyDecimals = 3;
        QTest::newRow("names of days and months, three places") << names;
        RegionalSettings digits = german();
        digits.currencyString = QStringLiteral("€²");
        digits.currencyDecimals = 0;
        digits.thousandSeparator = QChar();
        QTest::newRow("a currency sign that folds to a digit, no places") << digits;
    }
    // Random rows and words, each pass over many rows as a search makes it:
    // the pass keeps exactly the rows the rule's own words keep.
    void passKeepsWhatTheRuleKeeps()
    {
        QFETCH(RegionalSettings, settings);
        SetRegionalSettings(settings);
        std::mt19937 random(4711);
        const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const QStringList pieces = {text("Miete"), text("März"), text("STRAẞE"), text("straße"), text("Café"),
                                    text("e\u0301"), text("ﬀ"), text("𝐀𝐁"), text("Müller"), text("MULLER"),
                                    text(" "), text("-"), text("."), text(","), text("€"), text("2026"),
                                    text("0"), text("5"), text("Œ"), text("İ"), text("ǅ")};
        // Halves exactly between two texts among them (0.125, 2.5), and
        // amounts just off a half (1.005 is a hair below it).
        const double amounts[] = {0.125, 0.375, -0.625, 2.5, 0.0625, 1.005, 2.675, 1234.5, -1234.5, 0.0, -0.001,
                                  1e15, 99999999999.995, std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::infinity()};
        std::vector<Row> rows;
        for (int i = 0; i < 700; ++i) {
            Row row(4);
            switch (pick(6)) {
            case 0: row[0] = std::monostate(); break;
            case 1: row[0] = text("2026-13-45"); break;
            case 2: row[0] = static_cast<double>(EncodeDate(1990 + pick(40), 1 + pick(12), 1 + pick(28))) + 0.25; break;
            case 3: row[0] = static_cast<qint64>(EncodeDate(1990 + pick(40), 1 + pick(12), 1 + pick(28))); break;
            default: row[0] = EncodeDate(2020 + pick(8), 1 + pick(12), 1 + pick(28)); break;
            }
            row[1] = pick(8) == 0 ? TValue() : TValue(static_cast<qint64>(pick(2000000)) - 1000);
            QString purpose;
            for (int k = pick(5); k >= 0; --k)
                purpose += pieces[pick(static_cast<int>(pieces.size()))];
            row[2] = purpose.isEmpty() ? TValue() : TValue(purpose);
            switch (pick(4)) {
            case 0: row[3] = amounts[pick(static_cast<int>(std::size(amounts)))]; break;
            case 1: row[3] = std::monostate(); break;
            default: row[3] = static_cast<double>(pick(2000000) - 1000000) / 100.0; break;
            }
            rows.push_back(std::move(row));
        }
        // Words cut from the rows' own texts (so that many are found), and
        // words of the pieces and digits.
        QStringList typedTexts;
        for (int i = 0; i < 40; ++i) {
            const Row &row = rows[static_cast<size_t>(pick(static_cast<int>(rows.size())))];
            const int c = pick(4);
            const QString shown = IsNullValue(row[static_cast<size_t>(c)])
                ? QString()
                : SearchTextOfValue(row[static_cast<size_t>(c)], Columns[c]).section(u'\n', 0, 0);
            QString typed = shown.mid(pick(static_cast<int>(shown.size()) + 1), 1 + pick(6));
            if (pick(3) == 0)
                typed += u' ' + pieces[pick(static_cast<int>(pieces.size()))];
            if (pick(4) == 0)
                typed = typed.toUpper();
            typedTexts << typed;
        }
        // The amounts' own texts, whole and cut.
        for (const double amount : amounts) {
            const QString shown = SearchTextOfValue(amount, Columns[3]);
            typedTexts << shown.section(u'\n', 1) << shown.section(u'\n', 0, 0).mid(1);
        }
        std::vector<QStringList> texts;
        for (const Row &row : rows)
            texts.push_back(searchTexts(row));
        int kept = 0, checked = 0;
        for (const QString &typed : typedTexts) {
            const TRowFilter filter = filterOf(typed);
            TRowMatcher pass(filter, Columns);
            for (size_t r = 0; r < rows.size(); ++r) {
                const bool expected = byDefinition(filter, texts[r]);
                if (pass.Matches(rows[r].data()) != expected)
                    QFAIL(qPrintable(QStringLiteral("'%1' against '%2': the rule says %3")
                                         .arg(typed, texts[r].join(QStringLiteral(" | ")))
                                         .arg(expected)));
                kept += expected;
                ++checked;
            }
        }
        // Both kinds of answer were asked for often.
        QVERIFY2(kept > checked / 20 && kept < checked - checked / 20, qPrintable(QString::number(kept)));
    }

    // A filtered check table: the checks found in the register's order, the
    // current check kept where it passes, the count of all checks and the sum
    // of those found; the order can change under the filter.
    void filteredTable()
    {
        Book b;
        TTable &checks = b.checks();
        checks.Last(); // Wasser
        checks.SetFilter(CheckSearchFilter(checks, text("miete")));
        QCOMPARE(b.shown(), (QStringList{text("Miete Januar"), text("Miete Februar"), text("Miete März")}));
        // Wasser does not pass: the check at its place, the last one found.
        QCOMPARE(b.current(), text("Miete März"));
        QCOMPARE(checks.FilterTotals(), (TFilterTotals{5, b.sqlSum("Verwendungszweck LIKE 'Miete%'")}));
        checks.First();
        checks.Next();
        checks.SetFilter(CheckSearchFilter(checks, text("miete 2026")));
        QCOMPARE(b.shown(), (QStringList{text("Miete Februar"), text("Miete März")}));
        QCOMPARE(b.current(), text("Miete Februar"));
        checks.SetIndexFieldNames(QStringLiteral("Schecknummer"));
        QCOMPARE(b.shown(), (QStringList{text("Miete März"), text("Miete Februar")}));
        QCOMPARE(b.current(), text("Miete Februar"));
        checks.SetFilter(TRowFilter());
        QCOMPARE(b.shown().size(), 5);
        QCOMPARE(b.current(), text("Miete Februar"));
        QCOMPARE(checks.FilterTotals().rows, 5);
    }

    // A check saved under the filter stays among the rows shown, at its
    // place in the order, through a refresh, a reopening and another
    // program's commit, until the filter changes; the totals count it.
    void savedCheckStaysUntilTheFilterChanges()
    {
        Book b;
        TTable &checks = b.checks();
        b.saveStromUnderMiete();
        checks.First();
        checks.Edit();
        b.data().Tbl_ScheckVerwendungszweck->SetAsString(text("Pacht Januar"));
        checks.Post();
        const QStringList shown{text("Pacht Januar"), text("Miete Februar"), text("Strom"), text("Miete März")};
        QCOMPARE(b.shown(), shown);
        const TFilterTotals totals{6, b.sqlSum("Verwendungszweck LIKE 'Miete%' OR Verwendungszweck IN ('Strom', "
                                               "'Pacht Januar')")};
        QCOMPARE(checks.FilterTotals(), totals);

        checks.Refresh();
        QCOMPARE(b.shown(), shown);
        checks.Close();
        checks.Open();
        QCOMPARE(b.shown(), shown);
        rawExec(b.file(), QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Betrag) "
                                         "VALUES ('2026-01-20', 8, 'Miete Nachzahlung', 10)"));
        QTRY_VERIFY(checks.ExternalChangePending());
        QVERIFY(checks.ReadExternalChanges());
        QCOMPARE(b.shown(), (QStringList{text("Pacht Januar"), text("Miete Nachzahlung"), text("Miete Februar"),
                                         text("Strom"), text("Miete März")}));
        QCOMPARE(checks.FilterTotals().rows, 7);
        checks.SetFilter(CheckSearchFilter(checks, text("miete")));
        QCOMPARE(b.shown().size(), 5);

        checks.SetFilter(CheckSearchFilter(checks, text("miete 2026")));
        QCOMPARE(b.shown(), (QStringList{text("Miete Nachzahlung"), text("Miete Februar"), text("Miete März")}));
        checks.SetFilter(CheckSearchFilter(checks, text("miete")));
        QCOMPARE(b.shown(), (QStringList{text("Miete Nachzahlung"), text("Miete Februar"), text("Miete März")}));
    }

    // Deleting under the filter: the count and the sum follow; a kept check
    // that is deleted, here or by another program, does not come back.
    void deletingUnderTheFilter()
    {
        Book b;
        TTable &checks = b.checks();
        b.saveStromUnderMiete();
        checks.First();
        checks.Delete(); // Miete Januar
        QCOMPARE(b.shown(), (QStringList{text("Miete Februar"), text("Strom"), text("Miete März")}));
        QCOMPARE(checks.FilterTotals(),
                 (TFilterTotals{5, b.sqlSum("Verwendungszweck LIKE 'Miete%' OR Verwendungszweck = 'Strom'")}));
        rawExec(b.file(), QStringLiteral("DELETE FROM Scheck WHERE Verwendungszweck = 'Strom'"));
        checks.Refresh();
        QCOMPARE(b.shown(), (QStringList{text("Miete Februar"), text("Miete März")}));
        QCOMPARE(checks.FilterTotals(), (TFilterTotals{4, b.sqlSum("Verwendungszweck LIKE 'Miete%'")}));
    }

    // The seam's default, for a backend that does not gather the totals in
    // its own pass, gives what the SQLite backend gives.
    void defaultFilteredReadOfTheSeam_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("purpose") << text("miete");
        QTest::newRow("nothing found") << text("pacht");
        QTest::newRow("amount") << text("500,00");
        QTest::newRow("year") << text("2026");
    }
    void defaultFilteredReadOfTheSeam()
    {
        QFETCH(QString, typed);
        Book b;
        const TRowFilter filter = CheckSearchFilter(b.checks(), typed);
        std::unique_ptr<TTableBackend> ours = OpenTableBackend(b.dir.path(), ScheckFileName());
        Plain plain(OpenTableBackend(b.dir.path(), ScheckFileName()));
        const std::vector<TOrderPart> byDate{{0, false, false}};
        TFilterTotals fromOurs, fromPlain;
        const std::vector<qint64> ids = ours->ReadFilteredOrder(byDate, filter, fromOurs);
        QCOMPARE(plain.ReadFilteredOrder(byDate, filter, fromPlain), ids);
        QCOMPARE(fromPlain, fromOurs);
        QCOMPARE(ours->ReadOrder(byDate, &filter), ids);
        QCOMPARE(fromOurs.rows, 5);
    }

private:
    // A checkbook of five checks opened in the register's order (by date).
    struct Book {
        QTemporaryDir dir;
        Checkbook book;
        Book()
        {
            CreateDefaultCheckbook(dir.path());
            rawExec(file(), QStringLiteral(
                                "INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, "
                                "Scheck_art) VALUES ('2025-12-30', 5, 'Miete Januar', 'Nein', 500, 1), "
                                "('2026-01-30', 3, 'Miete Februar', 'Nein', 500.5, 1), "
                                "('2026-02-20', 7, 'Versicherung', 'Ja', 120.25, 1), "
                                "('2026-02-27', 1, 'Miete März', 'Nein', 510, 1), "
                                "('2026-03-10', 2, 'Wasser', 'Nein', 33.3, 1)"));
            book.BindCheckbook(dir.path());
        }
        HauptfensterData &data() { return book.Hauptfenster; }
        TTable &checks() { return data().Tbl_Scheck; }
        QString file() const { return dir.filePath(ScheckFileName()); }
        QStringList shown()
        {
            QStringList purposes;
            for (int row = 0; row < checks().RowCount(); ++row)
                purposes << checks().RowText(row, data().Tbl_ScheckVerwendungszweck);
            return purposes;
        }
        QString current() { return data().Tbl_ScheckVerwendungszweck->AsString(); }
        double sqlSum(const char *where) const
        {
            return rawRows(file(), QStringLiteral("SELECT SUM(Betrag) FROM Scheck WHERE ") + QString::fromUtf8(where))
                .value(0)
                .toDouble();
        }
        // Searches "miete", then saves a check that it does not find:
        // 10.02.2026, number 9, "Strom", 60,50.
        void saveStromUnderMiete()
        {
            checks().SetFilter(CheckSearchFilter(checks(), QStringLiteral("miete")));
            checks().Append();
            set("2026-02-10", 9, "Strom", 60.5);
            checks().Post();
        }
        void set(const char *date, int number, const char *purpose, double amount)
        {
            data().Tbl_ScheckAusstelldatum->SetAsString(DateToText(DateToValue(QDate::fromString(
                QString::fromLatin1(date), Qt::ISODate))));
            data().Tbl_ScheckSchecknummer->SetAsInteger(number);
            data().Tbl_ScheckVerwendungszweck->SetAsString(QString::fromUtf8(purpose));
            data().Tbl_ScheckBetrag->SetAsFloat(amount);
            data().Tbl_ScheckGebucht->SetAsString(QStringLiteral("Nein"));
        }
    };

    // A backend that leaves the filtered read to the seam's default.
    class Plain : public TTableBackend {
    public:
        explicit Plain(std::unique_ptr<TTableBackend> inner) : m_inner(std::move(inner)) {}
        QString Location() const override { return m_inner->Location(); }
        const TTableLayout &Layout() const override { return m_inner->Layout(); }
        bool ReadOnly() const override { return m_inner->ReadOnly(); }
        std::vector<qint64> ReadOrder(const std::vector<TOrderPart> &order, const TRowFilter *filter) override
        {
            return m_inner->ReadOrder(order, filter);
        }
        void Fetch(const qint64 *ids, size_t count, std::vector<std::unique_ptr<TRecord>> &records) override
        {
            m_inner->Fetch(ids, count, records);
        }
        void Insert(TRecord &record) override { m_inner->Insert(record); }
        bool Update(const TRecord &original, TRecord &record) override { return m_inner->Update(original, record); }
        bool Remove(const TRecord &original) override { return m_inner->Remove(original); }
        bool ChangedElsewhere() override { return m_inner->ChangedElsewhere(); }

    private:
        std::unique_ptr<TTableBackend> m_inner;
    };
};

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
