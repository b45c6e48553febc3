// SPDX-License-Identifier: GPL-3.0-or-later
// The table engine on a damaged checkbook: the input is a SCHECK.DB and a
// SCHECKAR.DB (two bytes give the length of the first, little-endian; the
// rest is the second), seeded with a small valid pair. The checkbook is
// bound, every row of every open dataset is read field by field, the checks
// are moved through, one check is posted and the open balance is read.
// An engine message is fine; a crash, a hang, a sanitizer report, an error
// without a message, a row the grid cannot read or a file changed outside
// the post are faults.
// Links: store
#include "fuzzsupport.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/errorsink.h"
#include "dates/datetext.h"
#include "store/checkbook.h"
#include "tables/engine.h"

#include <QDir>

namespace {

const QString &directory()
{
    static const QString dir = fuzz::ScratchDirectory() + QStringLiteral("/book");
    return dir;
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs step; an error of ours must say what went wrong, anything else
// (a standard exception, a crash) goes on to the fuzzer. True when the step
// went through.
template <typename Step>
bool attempt(Step step)
{
    try {
        step();
        return true;
    } catch (const EAbort &) {
        fuzz::Fail("silent abort out of the engine");
    } catch (const Exception &e) {
        FUZZ_CHECK(!e.message().isEmpty(), QStringLiteral("an error without a message"));
        return false;
    }
}

// Whether a table file is as it was. Opening a file that another program
// left in WAL mode switches it to the rollback journal that every post
// relies on: SQLite then rewrites the bookkeeping of the header (the two
// version bytes, the change counter, the page count, the version numbers at
// 92). That one change is the engine's rule, not a fault; every other byte
// stays.
bool unchanged(const QByteArray &before, const QByteArray &after)
{
    if (before == after)
        return true;
    const bool wasWal = before.size() > 100 && (before.at(18) == 2 || before.at(19) == 2);
    if (!wasWal || before.size() != after.size() || after.at(18) != 1 || after.at(19) != 1)
        return false;
    QByteArray a = before;
    QByteArray b = after;
    for (qsizetype i : {18, 19})
        a[i] = b[i] = 0;
    for (qsizetype i = 24; i < 32; ++i)
        a[i] = b[i] = 0;
    for (qsizetype i = 92; i < 100; ++i)
        a[i] = b[i] = 0;
    return a == b;
}

void readEveryRow(TDataSet &dataSet)
{
    if (!dataSet.Active())
        return;
    const QList<TField *> fields = dataSet.Fields();
    // As a grid paints the rows: a grid cannot show an error, so reading a
    // row never fails, whatever the file holds.
    for (int row = 0; row < dataSet.RowCount(); ++row) {
        for (const TField *field : fields) {
            try {
                dataSet.RowText(row, field, true);
                dataSet.RowText(row, field, false);
            } catch (const Exception &e) {
                fuzz::Fail("reading a row for the grid failed", dataSet.Name() + u' ' + e.message());
            }
        }
    }
    // The field readers on the current record, every conversion.
    for (const TField *field : fields) {
        attempt([&] { field->AsString(); });
        attempt([&] { field->AsInteger(); });
        attempt([&] { field->AsFloat(); });
        attempt([&] { field->AsDateTime(); });
        attempt([&] { field->Value(); });
        attempt([&] { field->DisplayText(); });
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetClock([] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); });
    RegionalSettings german;
    german.dateSeparator = u'.';
    german.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    german.decimalSeparator = u',';
    german.thousandSeparator = u'.';
    german.currencyString = QStringLiteral("€");
    german.currencyFormat = 3;
    german.negCurrFormat = 8;
    SetRegionalSettings(german);
    // A query that fails after its master moved tells the sink; fine here.
    SetErrorSink([](const QString &message) {
        FUZZ_CHECK(!message.isEmpty(), QStringLiteral("an empty message to the sink"));
    });
    SetBusyTimeout(0);
    QDir().mkpath(directory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const size_t scheckSize = in.byte() | static_cast<size_t>(in.byte()) << 8;
    const QByteArray scheck = in.bytes(scheckSize);
    const QByteArray scheckar = in.rest();

    const QString &dir = directory();
    for (const QString &name : filesIn(dir))
        QFile::remove(dir + u'/' + name);
    const QString scheckPath = dir + QStringLiteral("/SCHECK.DB");
    const QString scheckarPath = dir + QStringLiteral("/SCHECKAR.DB");
    fuzz::WriteFile(scheckPath, scheck);
    fuzz::WriteFile(scheckarPath, scheckar);
    const QStringList before = filesIn(dir);

    {
        Checkbook book;
        attempt([&] { book.BindCheckbook(dir); });
        for (TDataSet *dataSet : book.CheckbookDatasets())
            readEveryRow(*dataSet);

        HauptfensterData &main = book.Hauptfenster;
        TTable &checks = main.Tbl_Scheck;
        if (checks.Active()) {
            attempt([&] { checks.Last(); });
            attempt([&] { checks.First(); });
            attempt([&] { checks.MoveBy(2); });
            attempt([&] { checks.Prior(); });
            attempt([&] { book.ScheckListe.Query1.Next(); });
        }
        readEveryRow(main.SQL_Schecks);
        // Nothing so far was asked to write.
        FUZZ_CHECK(unchanged(scheck, fuzz::ReadFile(scheckPath)), QStringLiteral("SCHECK.DB changed before the post"));
        FUZZ_CHECK(unchanged(scheckar, fuzz::ReadFile(scheckarPath)), QStringLiteral("SCHECKAR.DB changed before the post"));
        FUZZ_CHECK(filesIn(dir) == before, filesIn(dir).join(u' '));

        if (checks.Active()) {
            const bool posted = attempt([&] {
                checks.Append();
                main.Tbl_ScheckAusstelldatum->SetAsDateTime(EncodeDate(2026, 6, 1));
                main.Tbl_ScheckSchecknummer->SetAsInteger(4711);
                main.Tbl_ScheckVerwendungszweck->SetAsString(QStringLiteral("Prüfung"));
                main.Tbl_ScheckGebucht->SetAsString(QStringLiteral("Nein"));
                main.Tbl_ScheckBetrag->SetAsString(QStringLiteral("12,50"));
                main.Tbl_ScheckScheck_art->SetAsInteger(1);
                checks.Post();
            });
            if (!posted)
                attempt([&] { checks.Cancel(); });
            attempt([&] { main.SQL_SchecksSumme->DisplayText(); });
            attempt([&] { main.SQL_SchecksSumme->AsFloat(); });
            readEveryRow(checks);
        }
        FUZZ_CHECK(unchanged(scheckar, fuzz::ReadFile(scheckarPath)), QStringLiteral("SCHECKAR.DB changed by the post"));
        book.CloseCheckbookDatasets();
    }
    // The post leaves no journal or other file behind.
    FUZZ_CHECK(filesIn(dir) == before, filesIn(dir).join(u' '));
    return 0;
}
