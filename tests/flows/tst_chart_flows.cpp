// SPDX-License-Identifier: GPL-3.0-or-later
// The chart as a user meets it: the whole program on a small checkbook,
// "&Diagramm..." from the menu, its figures against the sums dialog and the
// open balance, the choice of 12 or 24 months, the window following the
// register while it is open, the text under the mouse, and the picture
// saved as PNG and PDF, also where it cannot be.
#include "boundwidgets/dbtext.h"
#include "chart/diagramm.h"
#include "dateedit/dateedit.h"
#include "boundwidgets/dblookupcombo.h"
#include "register/entryrow.h"
#include "reports/tsummen.h"
#include "shell/checkbookcommands.h"
#include "shell/hauptfenster.h"
#include "shell/messageboxes.h"
#include "shell/program.h"
#include "store/checkbook.h"
#include "store/checkbookfiles.h"
#include "dates/regional.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/rawsqlite.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPdfDocument>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <QWindow>

#include <memory>

using namespace testsupport;

namespace {

// Checks (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag,
// Scheck_art, Buchdatum) of the fixture; today is 15 June 2026.
const QStringList FixtureChecks = {
    QStringLiteral("'2026-01-10', 1, 'Miete', 'Ja', 500, 1, '2026-02-03'"),
    QStringLiteral("'2026-01-20', 2, 'Strom', 'Nein', 80.5, 2, NULL"),
    QStringLiteral("'2026-03-05', 3, 'Wasser', 'Nein', 30.25, 1, NULL"),
    QStringLiteral("'2026-03-28', 4, 'Bäcker', 'Ja', 12, 3, '2026-03-30'"),
    QStringLiteral("'2026-06-01', 5, 'Versicherung', 'Nein', 100, 1, NULL"),
    // Sixteen months back: in the 24 months only.
    QStringLiteral("'2025-02-14', 6, 'Altes', 'Nein', 7, 2, NULL"),
};

void seed(const QString &directory, const QStringList &checks)
{
    for (const QString &c : checks) {
        rawExec(QDir(directory).filePath(ScheckFileName()),
                QStringLiteral("INSERT INTO Scheck (Ausstelldatum, Schecknummer, Verwendungszweck, Gebucht, Betrag, "
                               "Scheck_art, Buchdatum) VALUES (%1)")
                    .arg(c));
    }
}

// The whole program on the fixture as its program directory; message boxes
// answered by the test, files chosen by it.
struct Program {
    QTemporaryDir dir;
    QList<MessageBoxRequest> boxes;
    ScopedMessageBoxResponder responder{[this](const MessageBoxRequest &request) {
        boxes << request;
        return request.kind == MessageBoxKind::QuestionWithCancel ? MessageBoxAnswer::Nein : MessageBoxAnswer::Ok;
    }};
    std::unique_ptr<TalveroProgram> program;
    QString chosenFile;

    Program()
    {
        CreateDefaultCheckbook(dir.path());
        seed(dir.path(), FixtureChecks);
    }

    ~Program()
    {
        if (program) {
            chart().close();
            program->Hauptfenster->hide();
        }
    }

    void start()
    {
        program = std::make_unique<TalveroProgram>();
        const QString path = dir.path();
        program->Hauptfenster->hooks().setProgramDirectory = [path](AppState &state) {
            state.programDirectory = path;
            state.checkbookDirectory = path;
        };
        program->Hauptfenster->show();
        QVERIFY(QTest::qWaitForWindowActive(program->Hauptfenster.get()));
        chart().ChooseSaveFile = [this](const QString &, const QString &, const QString &) { return chosenFile; };
    }

    THauptfenster &main() { return *program->Hauptfenster; }
    TDiagramm &chart() { return *program->Diagramm; }
    TEntryRow &row() { return *program->EntryRow; }

    // Strg+F6 in the main window; the chart shows and has read.
    void showChart()
    {
        QTest::keyClick(&main(), Qt::Key_F6, Qt::ControlModifier);
        QVERIFY(QTest::qWaitForWindowExposed(&chart()));
    }

    // The sums dialog's three texts (total, open, paid), read while it is
    // shown by its menu item.
    QStringList sumsDialog()
    {
        QStringList texts;
        TTSummen &sums = *program->TSummen;
        QTimer::singleShot(0, &sums, [&] {
            texts << sums.DBText1->text() << sums.DBText2->text() << sums.DBText3->text();
            sums.accept();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &sums, [&] { sums.reject(); });
        watchdog.start(5000);
        main().SummenderoffenenSchecks1->trigger();
        return texts;
    }

    // A whole check typed into the entry row with Enter alone, type 1, in
    // the main window made active again (as a click on it would).
    void typeCheck(const QStringList &fields)
    {
        main().windowHandle()->requestActivate();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&main()));
        row().DateEdit1->setFocus();
        for (const QString &text : fields) {
            QWidget *target = QApplication::focusWidget();
            QVERIFY(target);
            QTest::keyClicks(target, text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(row().DBLookupCombo1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the type list saves
        QCoreApplication::processEvents();
    }
};

QStackedBarSeries *barsOf(TDiagramm &chart)
{
    for (QAbstractSeries *series : chart.Chart->series()) {
        if (auto *bars = qobject_cast<QStackedBarSeries *>(series))
            return bars;
    }
    return nullptr;
}

QLineSeries *lineOf(TDiagramm &chart)
{
    for (QAbstractSeries *series : chart.Chart->series()) {
        if (auto *line = qobject_cast<QLineSeries *>(series))
            return line;
    }
    return nullptr;
}

// What the drawn chart shows: the month labels, each bar set with its
// amounts, the open line, the legend; and the sum of all bars.
struct Drawn {
    QStringList months;
    QStringList bars;
    QString open;
    QStringList legend;
    double total = 0;
};

QString amounts(const QList<double> &values)
{
    QStringList texts;
    for (const double v : values)
        texts << QString::number(v, 'f', 2);
    return texts.join(u' ');
}

Drawn drawn(TDiagramm &chart)
{
    Drawn d;
    for (QAbstractAxis *axis : chart.Chart->axes(Qt::Horizontal)) {
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            d.months = categories->categories();
    }
    if (QStackedBarSeries *bars = barsOf(chart)) {
        for (QBarSet *set : bars->barSets()) {
            QList<double> values;
            for (int i = 0; i < set->count(); ++i) {
                values << set->at(i);
                d.total += set->at(i);
            }
            d.bars << set->label() + QStringLiteral(": ") + amounts(values);
        }
    }
    if (QLineSeries *line = lineOf(chart)) {
        QList<double> values;
        for (const QPointF &p : line->points())
            values << p.y();
        d.open = amounts(values);
    }
    for (QLegendMarker *marker : chart.Chart->legend()->markers())
        d.legend << marker->label();
    return d;
}

// Twelve amounts, zero but where given (month index 0 is July 2025).
QString months12(std::initializer_list<std::pair<int, double>> values, double before = 0)
{
    QList<double> list(12, before);
    for (const auto &[m, v] : values)
        list[m] = v;
    return amounts(list);
}

// The point in the chart view's viewport where bar month of set is drawn.
QPoint barPoint(TDiagramm &chart, int month, QBarSet *set);

// The mouse moved to a point of the chart view's viewport, through the
// window as a mouse gives it.
void moveMouse(TDiagramm &chart, const QPoint &inViewport)
{
    QTest::mouseMove(chart.windowHandle(), chart.ChartView->viewport()->mapTo(&chart, inViewport));
}

QPoint barPoint(TDiagramm &chart, int month, QBarSet *set)
{
    QStackedBarSeries *bars = barsOf(chart);
    double below = 0;
    for (QBarSet *other : bars->barSets()) {
        if (other == set)
            break;
        below += other->at(month);
    }
    const QPointF inChart = chart.Chart->mapToPosition(QPointF(month, below + set->at(month) / 2), bars);
    return chart.ChartView->mapFromScene(chart.Chart->mapToScene(inChart));
}

} // namespace

class TestChartFlows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        SetRegionalSettings(ReadRegionalSettings(QLocale(QLocale::German, QLocale::Germany), QString()));
    }
    void init() { fixClock(QDateTime(QDate(2026, 6, 15), QTime(10, 0))); }
    void cleanup() { SetClock({}); }

    // The chart's figures are the checkbook's: over 24 months its bars add
    // up to the sums dialog's total, its last open amount is the open
    // balance, and each month and type holds its checks.
    void figuresOfTheCheckbook()
    {
        Program p;
        p.start();
        p.showChart();
        TDiagramm &chart = p.chart();
        QCOMPARE(chart.windowTitle(), QStringLiteral("Diagramm"));
        QCOMPARE(chart.Months(), 12);
        Drawn d = drawn(chart);
        QCOMPARE(d.months.size(), 12);
        QCOMPARE(d.months.front(), QStringLiteral("Jul 25"));
        QCOMPARE(d.months.back(), QStringLiteral("Jun 26"));
        QCOMPARE(d.bars, (QStringList{
                             QStringLiteral("Scheck: ") + months12({{6, 500}, {8, 30.25}, {11, 100}}),
                             QStringLiteral("Barscheck: ") + months12({{6, 80.5}}),
                             QStringLiteral("Verrechnungsscheck: ") + months12({{8, 12}}),
                         }));
        // Open: the old check all along; January's two, the rent booked in
        // February; the baker booked within March.
        QCOMPARE(d.open, amounts({7, 7, 7, 7, 7, 7, 587.5, 87.5, 117.75, 117.75, 117.75, 217.75}));
        QCOMPARE(d.legend, (QStringList{QStringLiteral("Scheck"), QStringLiteral("Barscheck"),
                                        QStringLiteral("Verrechnungsscheck"), QStringLiteral("offen am Monatsende")}));
        QCOMPARE(FormatCurrency(lineOf(chart)->points().last().y()), p.row().DBText1->text());

        // 24 months, chosen with the keyboard in the window.
        chart.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&chart));
        chart.ComboBox1->setFocus();
        QTest::keyClick(chart.ComboBox1, Qt::Key_Down);
        QCOMPARE(chart.Months(), 24);
        d = drawn(chart);
        QCOMPARE(d.months.size(), 24);
        QCOMPARE(d.months.front(), QStringLiteral("Jul 24"));
        QCOMPARE(d.months.at(7), QStringLiteral("Feb 25"));
        QVERIFY2(d.bars.at(1).startsWith(QStringLiteral("Barscheck: 0.00 0.00 0.00 0.00 0.00 0.00 0.00 7.00 0.00")),
                 qPrintable(d.bars.at(1)));
        const QStringList sums = p.sumsDialog();
        QCOMPARE(sums.size(), 3);
        QCOMPARE(FormatCurrency(d.total), sums.at(0));
        QCOMPARE(FormatCurrency(lineOf(chart)->points().last().y()), sums.at(1));
        QCOMPARE(sums.at(1), p.row().DBText1->text());
        QCOMPARE(p.boxes.size(), 0);

        // And back to 12.
        QTest::keyClick(chart.ComboBox1, Qt::Key_Up);
        QCOMPARE(drawn(chart).months.size(), 12);
    }

    // While it is open the chart follows the register: a check typed and
    // saved, one deleted, and another checkbook opened; hidden, it holds
    // its datasets closed and reads nothing, and shown again it reads what
    // another program changed meanwhile.
    void followsTheCheckbook()
    {
        Program p;
        QTemporaryDir other;
        CreateDefaultCheckbook(other.path());
        seed(other.path(), {QStringLiteral("'2026-05-05', 1, 'Anderes', 'Nein', 42, 2, NULL")});
        p.start();
        p.showChart();
        TDiagramm &chart = p.chart();

        // Issued in March, booked when saved (today): open in March to May.
        p.typeCheck({QStringLiteral("10.03.2026"), QStringLiteral("77"), QStringLiteral("Neu"), QStringLiteral("20"),
                     QStringLiteral("j")});
        QCOMPARE(rawRows(p.dir.filePath(ScheckFileName()),
                         QStringLiteral("SELECT Gebucht, Buchdatum FROM Scheck WHERE Schecknummer = 77")),
                 QStringList{QStringLiteral("Ja|2026-06-15")});
        QTRY_COMPARE(drawn(chart).bars.value(0), QStringLiteral("Scheck: ") + months12({{6, 500}, {8, 50.25}, {11, 100}}));
        QCOMPARE(drawn(chart).open, amounts({7, 7, 7, 7, 7, 7, 587.5, 87.5, 137.75, 137.75, 137.75, 217.75}));

        // Another checkbook opened while the chart is open.
        p.program->Commands->OpenDirectory(other.path());
        QCOMPARE(p.main().appState().checkbookDirectory, other.path());
        QTRY_COMPARE(drawn(chart).bars, QStringList{QStringLiteral("Barscheck: ") + months12({{10, 42}})});
        QCOMPARE(drawn(chart).open, months12({{10, 42}, {11, 42}}));

        // Hidden: closed datasets, nothing read for a saved check.
        chart.close();
        for (TDataSet *dataSet : p.program->Book->ChartDatasets())
            QVERIFY(!dataSet->Active());
        const int runs = p.program->Book->Diagramm.SQL_Ausstellung.ExecutionCount();
        p.typeCheck({QStringLiteral("1.6.2026"), QStringLiteral("78"), QStringLiteral("Noch eins"),
                     QStringLiteral("8"), QString()});
        QCoreApplication::processEvents();
        QCOMPARE(p.program->Book->Diagramm.SQL_Ausstellung.ExecutionCount(), runs);

        // Another program adds a check; showing the chart reads it.
        seed(other.path(), {QStringLiteral("'2026-06-02', 9, 'Von außen', 'Nein', 1, 3, NULL")});
        p.showChart();
        QCOMPARE(drawn(chart).bars, (QStringList{QStringLiteral("Scheck: ") + months12({{11, 8}}),
                                                 QStringLiteral("Barscheck: ") + months12({{10, 42}}),
                                                 QStringLiteral("Verrechnungsscheck: ") + months12({{11, 1}})}));
        QCOMPARE(p.boxes.size(), 0);
    }

    // The amount axis labels its ticks with whole amounts, each once, even
    // where there is nothing to show (an empty checkbook once gave "0, 0,
    // 0, 1, 1, 1").
    void amountAxisOfAnEmptyCheckbook()
    {
        Program p;
        rawExec(p.dir.filePath(ScheckFileName()), QStringLiteral("DELETE FROM Scheck"));
        p.start();
        p.showChart();
        const QList<QAbstractAxis *> axes = p.chart().Chart->axes(Qt::Vertical);
        QCOMPARE(axes.size(), 1);
        auto *amounts = qobject_cast<QValueAxis *>(axes.front());
        QVERIFY(amounts);
        QCOMPARE(amounts->labelFormat(), QStringLiteral("%.0f"));
        QStringList labels;
        for (int i = 0; i < amounts->tickCount(); ++i) {
            const double value = amounts->min() + i * (amounts->max() - amounts->min()) / (amounts->tickCount() - 1);
            labels << QString::asprintf("%.0f", value);
        }
        QCOMPARE(labels.removeDuplicates(), 0);
        QCOMPARE(labels.front(), QStringLiteral("0"));
    }

    // The mouse over a bar shows its month, its type and its sum.
    void textUnderTheMouse()
    {
        Program p;
        p.start();
        p.showChart();
        TDiagramm &chart = p.chart();
        QStackedBarSeries *bars = barsOf(chart);
        QVERIFY(bars);
        QBarSet *scheck = bars->barSets().at(0);
        QBarSet *bar = bars->barSets().at(1);
        moveMouse(chart, barPoint(chart, 6, bar));
        QTRY_COMPARE(chart.HoverText(), QStringLiteral("Januar 2026, Barscheck: 80,50 €"));
        moveMouse(chart, barPoint(chart, 8, scheck));
        QTRY_COMPARE(chart.HoverText(), QStringLiteral("März 2026, Scheck: 30,25 €"));
    }

    // The picture saved as PNG is the window's chart, pixel for pixel; as
    // PDF it is one page whose text is the chart's. Each says where it went.
    void savePngAndPdf()
    {
        Program p;
        p.start();
        p.showChart();
        TDiagramm &chart = p.chart();
        QTemporaryDir out;

        p.chosenFile = out.filePath(QStringLiteral("bild")); // the suffix is added
        QTest::mouseClick(chart.BtnPng, Qt::LeftButton);
        const QString png = out.filePath(QStringLiteral("bild.png"));
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.at(0).text, QStringLiteral("Das Diagramm wurde als '%1' gespeichert.").arg(png));
        const QImage image(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), chart.ChartView->size());
        QStackedBarSeries *bars = barsOf(chart);
        for (QBarSet *set : bars->barSets()) {
            const int month = set->label() == QStringLiteral("Verrechnungsscheck") ? 8 : 6;
            QCOMPARE(QColor(image.pixel(barPoint(chart, month, set))), set->color());
        }

        p.chosenFile = out.filePath(QStringLiteral("seite.pdf"));
        QTest::mouseClick(chart.BtnPdf, Qt::LeftButton);
        QCOMPARE(p.boxes.size(), 2);
        QPdfDocument pdf;
        QCOMPARE(pdf.load(p.chosenFile), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), 1);
        QVERIFY(pdf.pagePointSize(0).width() > pdf.pagePointSize(0).height());
        const QString text = pdf.getAllText(0).text();
        for (const QString &word : {QStringLiteral("Schecks der letzten 12 Monate nach Scheckart"),
                                    QStringLiteral("Verrechnungsscheck"), QStringLiteral("offen am Monatsende"),
                                    QStringLiteral("Jan 26")})
            QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" in: ") + text));

        // Nothing chosen: nothing written, nothing said.
        p.chosenFile.clear();
        QTest::mouseClick(chart.BtnPng, Qt::LeftButton);
        QCOMPARE(p.boxes.size(), 2);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("bild.png"), QStringLiteral("seite.pdf")}));
    }

    // A file that cannot be written is reported in German with its name and
    // the reason; no part of it is left, and the window stays as it was.
    void saveFailures_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target"); // below the output directory
        QTest::addColumn<QString>("reason");
        QTest::newRow("PNG into a directory that is not there")
            << "BtnPng" << "fehlt/bild.png" << "das Verzeichnis existiert nicht";
        QTest::newRow("PDF over a directory of that name")
            << "BtnPdf" << "seite.pdf" << "an ihrer Stelle steht ein Verzeichnis";
        QTest::newRow("PNG over a directory of that name")
            << "BtnPng" << "seite.pdf.png" << "an ihrer Stelle steht ein Verzeichnis";
    }
    void saveFailures()
    {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        Program p;
        p.start();
        p.showChart();
        QTemporaryDir out;
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("seite.pdf")));
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("seite.pdf.png")));
        writeFile(out.filePath(QStringLiteral("alt.txt")), "bleibt");
        const QStringList before = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        p.chosenFile = out.filePath(target);
        QTest::mouseClick(p.chart().findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes.at(0).kind, MessageBoxKind::Error);
        QCOMPARE(p.boxes.at(0).text,
                 QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: %2.").arg(p.chosenFile, reason));
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(QDir(out.filePath(QStringLiteral("seite.pdf"))).isEmpty());
        QVERIFY(p.chart().isVisible());
    }
};

QTEST_MAIN(TestChartFlows)
#include "tst_chart_flows.moc"
