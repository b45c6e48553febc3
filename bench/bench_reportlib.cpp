// SPDX-License-Identifier: GPL-3.0-or-later
// The report library's preview run: 10,000 records of seven text fields
// from StartPrint to EndPrint (field definitions, lines, page breaks by the
// -998 rule, the PDF and the recorded pages written), against a raw
// QPdfWriter that draws the same texts at the same places with the same
// font and page breaks. Then the peak memory of a 100,000-record preview,
// each measured in a process of its own. Then talvero --print-pdf on a
// checkbook of 100,000 checks (binding, the walk of the register, the
// layout, the PDF moved into place) against a raw QPdfWriter that reads the
// same rows straight from SQLite and draws their texts.
#include "bench/benchcommon.h"

#include "dates/numbertext.h"
#include "printing/printpdf.h"
#include "reportlib/listproject.h"
#include "reportlib/reportlib.h"
#include "reportui/reportwindows.h"
#include "store/checkbookfiles.h"

#include <QBuffer>
#include <QDir>
#include <QHash>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <utility>


using namespace reportlib;

namespace {

constexpr int Records = 10000;
constexpr int MemoryRecords = 100000;
const char *const Names[7] = {"Schecknummer", "Ausstelldatum", "Verwendungszweck", "Gebucht",
                              "Betrag", "Scheckart", "Buchdatum"};
const double Widths[7] = {20, 22, 62, 14, 22, 20, 20};  // 180 mm
constexpr double LineMm = 5, TopMm = 15, BottomMm = 15, FooterMm = 10, PaddingMm = 1, VPadMm = 0.5;

QString Value(int record, int field)
{
    switch (field) {
    case 0:
        return QString::number(100000 + record);
    case 1:
    case 6:
        return QStringLiteral("%1.%2.20%3").arg(1 + record % 28, 2, 10, QChar(u'0')).arg(1 + record % 12, 2, 10, QChar(u'0')).arg(10 + record % 15);
    case 2:
        return QStringLiteral("Verwendungszweck Nummer %1").arg(record);
    case 3:
        return record % 3 ? QStringLiteral("Ja") : QStringLiteral("Nein");
    case 4:
        return QStringLiteral("%1,%2").arg(record % 5000).arg(record % 100, 2, 10, QChar(u'0'));
    default:
        return QStringLiteral("Typ %1").arg(record % 4);
    }
}

// Seven columns, no header, title or footer texts: what the baseline draws
// is exactly the table of lines.
TListProject BenchProject()
{
    TListProject p;
    p.page.marginTopMm = TopMm;
    p.page.marginBottomMm = BottomMm;
    p.columnHeader.visible = false;
    p.detailMinHeightMm = LineMm;
    p.cellPaddingMm = PaddingMm;
    p.pageFooter = TBand();
    p.pageFooter.heightMm = FooterMm;
    for (int i = 0; i < 7; ++i) {
        TListColumn c;
        c.title = QLatin1String(Names[i]);
        c.expression = QLatin1String(Names[i]);
        c.widthMm = Widths[i];
        p.columns.append(c);
    }
    return p;
}

// The caller's walk of the printing protocol.
void OursPreview(TReportLib &lib, const QString &project, const QString &dir, int records)
{
    const qint16 job = lib.hJob();
    for (int f = 0; f < 7; ++f)
        lib.DefineField(job, QLatin1String(Names[f]), Value(0, f), FieldText, QString());
    if (lib.StartPrint(job, ProjectList, project, PrintToPreview, BoxProgress, nullptr, QStringLiteral("Druckausgabe")) != 0)
        std::exit(1);
    lib.SetPreviewDir(job, dir);
    lib.SetPrintOption(job, PrintOptionFlags, PrintOptionOfferPrinter);
    qint16 result = lib.PrintPage(job);
    int record = 0, sent = 0, breaks = 0;
    while (record < records && result == 0) {
        for (int f = 0; f < 7; ++f)
            lib.DefineField(job, QLatin1String(Names[f]), Value(record, f), FieldText, QString());
        result = lib.PrintRecord(job);
        QString text;
        if (result == ResultLineDoesNotFit) {
            result = lib.PrintPage(job);
            text = QStringLiteral("nächste Seite: ") + QString::number(++breaks);
        } else {
            ++record;
            text = QString::number(++sent) + QStringLiteral(". Datensatz");
        }
        lib.SetProgressText(job, text, 0);
    }
    if (lib.EndPrint(job, 0) != 0 || result != 0)
        std::exit(1);
}

// The raw baseline: a QPdfWriter drawing lines of seven texts where the
// bench project places them, with the page breaks the project makes.
class TRawList {
public:
    explicit TRawList(const QString &path) : m_writer(path)
    {
        m_writer.setResolution(1200);
        m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(10);
        m_painter.begin(&m_writer);
        m_painter.setFont(font);
        QFont metricsFont(QStringLiteral("Liberation Sans"));
        metricsFont.setPixelSize(167);
        m_ascent = QFontMetricsF(metricsFont).ascent() * 25.4 / 1200;
    }
    void line(const QString (&values)[7])
    {
        const int perPage = static_cast<int>((297 - TopMm - BottomMm - FooterMm) / LineMm);
        const int line = m_lines % perPage;
        if (line == 0 && m_lines > 0)
            m_writer.newPage();
        double x = 15;
        const double baseline = TopMm + line * LineMm + VPadMm + m_ascent;
        for (int f = 0; f < 7; ++f) {
            m_painter.drawText(QPointF((x + PaddingMm) * Dots, baseline * Dots), values[f]);
            x += Widths[f];
        }
        ++m_lines;
    }

private:
    static constexpr double Dots = 1200 / 25.4;
    QPdfWriter m_writer;
    QPainter m_painter;
    double m_ascent = 0;
    int m_lines = 0;
};

void RawPreview(const QString &path, int records)
{
    TRawList list(path);
    for (int record = 0; record < records; ++record) {
        const QString values[7] = {Value(record, 0), Value(record, 1), Value(record, 2), Value(record, 3),
                                   Value(record, 4), Value(record, 5), Value(record, 6)};
        list.line(values);
    }
}

// The raw side of the --print-pdf benchmark: the checks in the register's
// order read with SQLite, their seven texts drawn as the bench project
// places them.
void RawCheckListPdf(const QString &directory, const QString &path)
{
    sqlite3 *db = bench::rawOpen(QDir(directory).filePath(QStringLiteral("SCHECK.DB")));
    // The type names, as the register looks them up.
    QHash<int, QString> types;
    {
        sqlite3 *typesDb = bench::rawOpen(QDir(directory).filePath(QStringLiteral("SCHECKAR.DB")));
        sqlite3_stmt *names = nullptr;
        bench::check(sqlite3_prepare_v2(typesDb, "SELECT Scheck_art, Scheckart FROM Scheckar", -1, &names, nullptr),
                     typesDb);
        while (sqlite3_step(names) == SQLITE_ROW)
            types.insert(sqlite3_column_int(names, 0),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(names, 1))));
        sqlite3_finalize(names);
        sqlite3_close(typesDb);
    }
    sqlite3_stmt *stmt = nullptr;
    bench::check(sqlite3_prepare_v2(db,
                                    "SELECT Schecknummer, Ausstelldatum, Verwendungszweck, Gebucht, Betrag, Scheck_art, "
                                    "Buchdatum FROM Scheck ORDER BY Ausstelldatum, rowid",
                                    -1, &stmt, nullptr),
                 db);
    TRawList list(path);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto text = [stmt](int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
        };
        // YYYY-MM-DD as the short date DD.MM.YYYY.
        const auto date = [&text, stmt](int c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                return QString();
            const QString iso = text(c);
            return iso.mid(8, 2) + u'.' + iso.mid(5, 2) + u'.' + iso.left(4);
        };
        const QString values[7] = {text(0), date(1), text(2), text(3), FormatFloatGeneral(sqlite3_column_double(stmt, 4)),
                                   types.value(sqlite3_column_int(stmt, 5), QStringLiteral("unbekannt")), date(6)};
        list.line(values);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// The best times of ours and raw over runs taken in turns, so that a
// machine busy for a while slows both alike.
std::pair<double, double> BestInTurns(int runs, const std::function<void()> &ours, const std::function<void()> &raw)
{
    double bestOurs = 1e300, bestRaw = 1e300;
    for (int i = 0; i < runs; ++i) {
        bestOurs = std::min(bestOurs, bench::best(1, ours));
        bestRaw = std::min(bestRaw, bench::best(1, raw));
    }
    return {bestOurs, bestRaw};
}

// The peak resident memory of this process's own image. Not getrusage's
// ru_maxrss: Linux carries that over from the parent through fork and exec,
// so a child would report at least what the benchmark itself had.
long PeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak memory of a child process doing one kind of preview.
long ChildPeakKb(const char *argument)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(argument)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return -1;
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own windows: the run shows its progress box as there.
    InstallReportWindows();
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("BENCH.lst"));
    if (!SaveListProject(BenchProject(), project))
        return 1;
    TReportLib lib(nullptr);
    lib.SupportPageBreak = TReportLib::Yes;
    lib.Loaded();

    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--memory-ours"))) {
        OursPreview(lib, project, dir.path(), MemoryRecords);
        std::printf("%ld\n", PeakKb());
        return 0;
    }
    if (args.contains(QStringLiteral("--memory-raw"))) {
        RawPreview(dir.filePath(QStringLiteral("raw.pdf")), MemoryRecords);
        std::printf("%ld\n", PeakKb());
        return 0;
    }

    const auto [ours, raw] = BestInTurns(7, [&] { OursPreview(lib, project, dir.path(), Records); },
                                         [&] { RawPreview(dir.filePath(QStringLiteral("raw.pdf")), Records); });
    bench::report("reportlib preview 10000 records x 7 fields (StartPrint..EndPrint vs raw QPdfWriter)", ours, raw);
    // Both must have drawn the same pages.
    QPdfDocument oursPdf, rawPdf;
    oursPdf.load(TReportLib::PreviewPdfPath(project, dir.path()));
    rawPdf.load(dir.filePath(QStringLiteral("raw.pdf")));
    std::printf("reportlib preview pages: ours %d, raw %d\n", oursPdf.pageCount(), rawPdf.pageCount());
    if (oursPdf.pageCount() != rawPdf.pageCount() || oursPdf.pageCount() < 2)
        return 1;
    const double ratio = ours / raw;

    const long oursKb = ChildPeakKb("--memory-ours");
    const long rawKb = ChildPeakKb("--memory-raw");
    std::printf("reportlib preview 100000 records peak memory: ours %.1f MB, raw QPdfWriter %.1f MB, ratio %.2f\n",
                oursKb / 1024.0, rawKb / 1024.0, static_cast<double>(oursKb) / static_cast<double>(rawKb));
    std::fflush(stdout);
    // --print-pdf of a checkbook of 100,000 checks.
    const QString book = dir.filePath(QStringLiteral("buch"));
    QDir().mkpath(book);
    CreateDefaultCheckbook(book);
    bench::fill(QDir(book).filePath(QStringLiteral("SCHECK.DB")));
    const QString commandFile = dir.filePath(QStringLiteral("liste.pdf"));
    const auto [command, rawCommand] = BestInTurns(3, [&] {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        if (PrintCheckListPdf({QStringLiteral("--print-pdf"), book, commandFile, QStringLiteral("--project"), project},
                              dir.path(), out, err)
            != 0) {
            std::fprintf(stderr, "%s", err.data().constData());
            std::exit(1);
        }
    }, [&] { RawCheckListPdf(book, dir.filePath(QStringLiteral("raw-liste.pdf"))); });
    bench::report("talvero --print-pdf 100000 checks (binding, walk, layout, PDF vs raw SQLite + QPdfWriter)", command,
                  rawCommand);
    QPdfDocument commandPdf, rawCommandPdf;
    commandPdf.load(commandFile);
    rawCommandPdf.load(dir.filePath(QStringLiteral("raw-liste.pdf")));
    std::printf("talvero --print-pdf pages: ours %d, raw %d\n", commandPdf.pageCount(), rawCommandPdf.pageCount());
    std::fflush(stdout);
    if (commandPdf.pageCount() != rawCommandPdf.pageCount())
        return 1;

    // The bounds the report library is held to.
    if (ratio > 1.1)
        std::fprintf(stderr, "reportlib preview: ratio %.2f is above 1.1\n", ratio);
    if (oursKb < 0 || static_cast<double>(oursKb) > 1.5 * static_cast<double>(rawKb))
        std::fprintf(stderr, "reportlib preview: peak memory above 1.5 times raw\n");
    if (command / rawCommand > 1.2)
        std::fprintf(stderr, "talvero --print-pdf: ratio %.2f is above 1.2\n", command / rawCommand);
    if (ratio > 1.1 || oursKb < 0 || static_cast<double>(oursKb) > 1.5 * static_cast<double>(rawKb)
        || command / rawCommand > 1.2)
        return 1;
    return 0;
}
