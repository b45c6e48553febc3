// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on large checkbooks: the start until the window is shown
// and the entry row ready (100,000 and 1,000,000 checks) against a bare Qt
// window plus the raw read of the first screen's rows and the open balance;
// the peak memory of a start, in a process of its own; Down keys in the
// register, each repainted, against a plain table view over a model that
// formats the same texts from the same rows; End and Page Up at a million
// checks against the same at ten thousand.
#include "bench/benchcommon.h"
#include "boundwidgets/dbgrid.h"
#include "dates/datetext.h"
#include "dates/regional.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace bench;

namespace {

constexpr int FirstScreen = 40;

// The rows of the register as a plain program holds them, and a model that
// formats them for every cell it is asked for, as the register shows them.
struct PlainCheck {
    double date = 0;
    qint64 number = 0;
    QString purpose;
    QString booked;
    int type = 0;
    double amount = 0;
    double bookedOn = 0;
};

std::vector<PlainCheck> readPlainChecks(const QString &file)
{
    sqlite3 *db = rawOpen(file);
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db,
                             "SELECT julianday(Ausstelldatum) - 1721424.5, Schecknummer, Verwendungszweck, Gebucht, "
                             "Scheck_art, Betrag, julianday(Buchdatum) - 1721424.5 FROM Scheck "
                             "ORDER BY Ausstelldatum, rowid",
                             -1, &stmt, nullptr),
          db);
    std::vector<PlainCheck> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        PlainCheck c;
        c.date = sqlite3_column_double(stmt, 0);
        c.number = sqlite3_column_int64(stmt, 1);
        c.purpose = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
        c.booked = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
        c.type = sqlite3_column_int(stmt, 4);
        c.amount = sqlite3_column_double(stmt, 5);
        c.bookedOn = sqlite3_column_type(stmt, 6) == SQLITE_NULL ? 0 : sqlite3_column_double(stmt, 6);
        rows.push_back(std::move(c));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

class FormattingModel : public QAbstractTableModel {
public:
    explicit FormattingModel(std::vector<PlainCheck> rows) : m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex &) const override { return static_cast<int>(m_rows.size()); }
    int columnCount(const QModelIndex &) const override { return 7; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignVCenter | (index.column() == 1 || index.column() == 5 ? Qt::AlignRight : Qt::AlignLeft));
        if (role != Qt::DisplayRole)
            return {};
        const PlainCheck &c = m_rows[static_cast<size_t>(index.row())];
        static const QStringList types{QStringLiteral("Scheck"), QStringLiteral("Verrechnungsscheck"),
                                       QStringLiteral("Barscheck")};
        switch (index.column()) {
        case 0:
            return DateToText(c.date);
        case 1:
            return QString::number(c.number);
        case 2:
            return c.purpose;
        case 3:
            return c.booked;
        case 4:
            return types.value(c.type - 1, QStringLiteral("unbekannt"));
        case 5:
            return FormatCurrency(c.amount);
        default:
            return c.bookedOn == 0 ? QString() : DateToText(c.bookedOn);
        }
    }

private:
    std::vector<PlainCheck> m_rows;
};

// Starts the whole program on directory as the program's main does and
// returns when the main window is drawn with its first rows, the entry row
// stands on a new check and the open balance is shown.
std::unique_ptr<TalveroProgram> startProgram(const QString &directory)
{
    auto program = std::make_unique<TalveroProgram>([directory](AppState &state) {
        state.programDirectory = directory;
        state.checkbookDirectory = directory;
    });
    if (!program->HasReportJobs()) {
        std::fprintf(stderr, "no report jobs\n");
        std::exit(1);
    }
    program->Hauptfenster->show();
    QCoreApplication::processEvents();
    while (program->Book->BalancePending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The balance's label drawn.
    QCoreApplication::processEvents();
    if (!program->Book->Hauptfenster.SQL_Schecks.Active()
        || program->Book->Hauptfenster.SQL_SchecksSumme->DisplayText().isEmpty()) {
        std::fprintf(stderr, "the open balance is not shown\n");
        std::exit(1);
    }
    if (program->Book->Hauptfenster.Tbl_Scheck.State() != TDataSetState::dsInsert) {
        std::fprintf(stderr, "the program did not start on a new check\n");
        std::exit(1);
    }
    return program;
}

// What a plain program does to show the same: a window, the first screen's
// rows and the open balance.
void rawStart(const QString &file)
{
    QWidget window;
    window.resize(763, 447);
    window.show();
    QCoreApplication::processEvents();
    sqlite3 *db = rawOpen(file);
    volatile long long sink = rawFirstRows(db, "Ausstelldatum", FirstScreen);
    volatile double balance = rawOpenBalance(db);
    (void)sink;
    (void)balance;
    sqlite3_close(db);
}

QString makeCheckbook(const QString &dir, int count)
{
    CreateDefaultCheckbook(dir);
    const QString file = QDir(dir).filePath(ScheckFileName());
    fill(file, count);
    return file;
}

// The peak memory of a start in a process of its own: "ours" or "raw".
Memory peakOfStart(const char *self, const QString &kind, const QString &dir)
{
    QProcess child;
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--peak"), kind, dir});
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the memory run failed: %s\n", child.readAllStandardError().constData());
        std::exit(1);
    }
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    Memory m;
    m.peak = parts.value(0).toDouble();
    m.own = parts.value(1).toDouble();
    return m;
}

void reportMemory(int checks, const Memory &ours, const Memory &raw, double limit)
{
    std::printf("peak memory of a start at %d checks: ours %.1f MB (own %.1f MB), raw %.1f MB (own %.1f MB), "
                "limit %.0f MB\n",
                checks, ours.peak, ours.own, raw.peak, raw.own, limit);
    std::fflush(stdout);
}

// End, then Page Up a hundred times, each repainted.
double endAndPageUp(TalveroProgram &program)
{
    TDBGrid *grid = program.DBGrid1;
    TTable &checks = program.Book->Hauptfenster.Tbl_Scheck;
    return median(5, [&] {
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        grid->viewport()->repaint();
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(grid, Qt::Key_PageUp);
            grid->viewport()->repaint();
        }
        if (checks.RecNo() >= checks.RecordCount()) {
            std::fprintf(stderr, "Page Up did not move\n");
            std::exit(1);
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
    ScopedMessageBoxResponder noBoxes([](const MessageBoxRequest &request) {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(request.text));
        return MessageBoxAnswer::Ok;
    });

    if (argc == 4 && qstrcmp(argv[1], "--peak") == 0) {
        const QString dir = QString::fromLocal8Bit(argv[3]);
        if (qstrcmp(argv[2], "ours") == 0) {
            auto program = startProgram(dir);
            QCoreApplication::processEvents();
        } else {
            rawStart(QDir(dir).filePath(ScheckFileName()));
        }
        const Memory m = memoryOfThisProcess();
        std::printf("%.1f %.1f\n", m.peak, m.own);
        return 0;
    }

    QTemporaryDir small, medium, large;
    makeCheckbook(small.path(), 10000);
    const QString file = makeCheckbook(medium.path(), Checks);
    const QString largeFile = makeCheckbook(large.path(), 1000000);
    std::printf("checkbooks of 10000, %d and 1000000 checks\n", Checks);

    for (const auto &[dir, path, checks] : {std::tuple{medium.path(), file, Checks},
                                           std::tuple{large.path(), largeFile, 1000000}}) {
        // Raw and ours by turns, so that a machine that slows down or speeds
        // up meanwhile weighs on both alike.
        std::vector<double> rawTimes, oursTimes;
        for (int i = 0; i < 7; ++i) {
            rawTimes.push_back(median(1, [&] { rawStart(path); }));
            std::unique_ptr<TalveroProgram> program;
            oursTimes.push_back(median(
                1, [&] { program = startProgram(dir); }, {}, [&] { program.reset(); }));
        }
        std::sort(rawTimes.begin(), rawTimes.end());
        std::sort(oursTimes.begin(), oursTimes.end());
        const double rawMs = rawTimes[rawTimes.size() / 2];
        const double oursMs = oursTimes[oursTimes.size() / 2];
        const QByteArray name = "start until the main window is ready, " + QByteArray::number(checks) + " checks";
        report(name.constData(), oursMs, rawMs);
    }
    reportMemory(Checks, peakOfStart(argv[0], QStringLiteral("ours"), medium.path()),
                 peakOfStart(argv[0], QStringLiteral("raw"), medium.path()), 80);
    reportMemory(1000000, peakOfStart(argv[0], QStringLiteral("ours"), large.path()),
                 peakOfStart(argv[0], QStringLiteral("raw"), large.path()), 150);

    {
        auto program = startProgram(medium.path());
        TTable &checks = program->Book->Hauptfenster.Tbl_Scheck;
        checks.Cancel();
        TDBGrid *grid = program->DBGrid1;
        grid->setFocus();
        checks.First();
        const double engineMs = median(1, [&] {
            for (int i = 0; i < 1000; ++i)
                checks.Next();
        });
        checks.First();
        QCoreApplication::processEvents();
        const double keysMs = median(1, [&] {
            for (int i = 0; i < 1000; ++i)
                QTest::keyClick(grid, Qt::Key_Down);
        });
        if (checks.RecNo() != 1001) {
            std::fprintf(stderr, "the Down keys moved to record %d\n", checks.RecNo());
            return 1;
        }
        report("1000 Down keys in the grid (raw: the engine's moves alone)", keysMs, engineMs);

        // The same with the grid repainted after every key, as a slow typist
        // sees it, against a plain table view of the same rows whose model
        // formats the texts for every cell.
        FormattingModel model(readPlainChecks(file));
        QTableView plain;
        plain.setModel(&model);
        plain.setGeometry(grid->geometry());
        plain.setFont(grid->font());
        plain.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        plain.verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
        for (int c = 0; c < 7; ++c)
            plain.setColumnWidth(c, grid->columnWidth(c));
        plain.setSelectionBehavior(QAbstractItemView::SelectRows);
        plain.show();
        plain.setFocus();
        QCoreApplication::processEvents();
        double plainMs = 1e300, paintedMs = 1e300;
        // Alternating, so that both meet the same machine.
        for (int round = 0; round < 3; ++round) {
            plain.setCurrentIndex(model.index(0, 0));
            QCoreApplication::processEvents();
            plainMs = std::min(plainMs, median(1, [&] {
                for (int i = 0; i < 1000; ++i) {
                    QTest::keyClick(&plain, Qt::Key_Down);
                    plain.viewport()->repaint();
                }
            }));
            checks.First();
            QCoreApplication::processEvents();
            paintedMs = std::min(paintedMs, median(1, [&] {
                for (int i = 0; i < 1000; ++i) {
                    QTest::keyClick(grid, Qt::Key_Down);
                    grid->viewport()->repaint();
                }
            }));
        }
        report("1000 Down keys, each repainted (raw: plain table view formatting the same rows)", paintedMs, plainMs);
    }

    {
        auto smallProgram = startProgram(small.path());
        smallProgram->Book->Hauptfenster.Tbl_Scheck.Cancel();
        smallProgram->DBGrid1->setFocus();
        const double smallMs = endAndPageUp(*smallProgram);
        smallProgram.reset();
        auto largeProgram = startProgram(large.path());
        largeProgram->Book->Hauptfenster.Tbl_Scheck.Cancel();
        largeProgram->DBGrid1->setFocus();
        const double largeMs = endAndPageUp(*largeProgram);
        report("End, then 100 Page Up, each repainted: 1000000 checks (raw: the same at 10000)", largeMs, smallMs);
    }
    return 0;
}
