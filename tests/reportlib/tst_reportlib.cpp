// SPDX-License-Identifier: GPL-3.0-or-later
// The report library: expressions, project files, pagination by the -998
// rule, the preview PDF and window, the abort path, the dialogs' protocol
// and printing to a private CUPS queue.
#include "reportlib/expression.h"
#include "reportlib/listproject.h"
#include "reportlib/listrender.h"
#include "reportlib/pagelist.h"
#include "reportlib/previewwindow.h"
#include "reportlib/reportlib.h"
#include "ui/errorreport.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/privatecups.h"
#include "support/windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>
#include <QListWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace reportlib;

namespace {

const QString Queue = QStringLiteral("talvero");

// Field values for an expression; unknown names are not fields.
class MapContext : public TEvalContext {
public:
    QHash<QString, QString> fields;
    int pageNumber = 2, pageTotal = 5;
    bool field(const QString &name, QString &value) const override
    {
        if (!fields.contains(name))
            return false;
        value = fields.value(name);
        return true;
    }
    int page() const override { return pageNumber; }
    int pages() const override { return pageTotal; }
    TValue aggregate(int) const override { return TValue::fromNumber(42); }
};

// A record of the fake list: number, text, amount.
struct Record {
    QString nr, text, betrag;
};

QList<Record> Records(int count)
{
    QList<Record> list;
    for (int i = 1; i <= count; ++i)
        list.append({QString::number(i), QStringLiteral("Eintrag %1").arg(i), QString::number(i) + QStringLiteral(",5")});
    return list;
}

// What a run of the printing protocol gave back.
struct Walk {
    qint16 start = 0, options = 0, last = 0, end = 0;
    int sent = 0, breaks = 0;
};

void Define(TReportLib &lib, const Record &r)
{
    lib.DefineField(lib.hJob(), QStringLiteral("Nr"), r.nr, FieldText, QString());
    lib.DefineField(lib.hJob(), QStringLiteral("Text"), r.text, FieldText, QString());
    lib.DefineField(lib.hJob(), QStringLiteral("Betrag"), r.betrag, FieldText, QString());
}

// The walk a caller makes over its records: define, send, and on -998 a
// page break and the same record again. options, when given, runs between
// StartPrint and the first page in place of ShowPrintOptions' answer.
Walk RunList(TReportLib &lib, const QString &project, const QString &previewDir, qint16 mode,
             const QList<Record> &records, qint16 boxKind = 0,
             const std::function<qint16()> &options = {}, const std::function<void(int)> &afterRecord = {})
{
    Walk w;
    const qint16 job = lib.hJob();
    Define(lib, records.isEmpty() ? Record{} : records.front());
    w.start = lib.StartPrint(job, ProjectList, project, mode, boxKind, nullptr, QStringLiteral("Druckausgabe"));
    if (w.start != 0)
        return w;
    lib.SetPreviewDir(job, previewDir);
    lib.SetPrintOption(job, PrintOptionFlags, PrintOptionOfferPrinter);
    if (options) {
        w.options = options();
        if (w.options != 0)
            return w;
    }
    qint16 result = lib.PrintPage(job);
    int i = 0;
    while (i < records.size() && result == 0) {
        Define(lib, records.at(i));
        result = lib.PrintRecord(job);
        if (result == ResultLineDoesNotFit) {
            result = lib.PrintPage(job);
            ++w.breaks;
            lib.SetProgressText(job, QStringLiteral("nächste Seite: %1").arg(w.breaks), 0);
        } else {
            ++i;
            ++w.sent;
            lib.SetProgressText(job, QStringLiteral("%1. Datensatz").arg(w.sent), 0);
            if (afterRecord)
                afterRecord(i);
        }
    }
    w.last = result;
    w.end = lib.EndPrint(job, 0);
    return w;
}

// The texts of each page of the recorded preview pages, in drawing order.
QList<QStringList> PageTexts(const TPageList &pages)
{
    QList<QStringList> result;
    for (const auto &items : pages.pages) {
        QStringList texts;
        for (const TPageItem &item : items) {
            if (item.kind == TPageItem::Text)
                texts.append(pages.text(item).toString());
        }
        result.append(texts);
    }
    return result;
}

// A page 80 x 100 mm, margins of 10 mm at top and bottom, lines of 10 mm:
// (80 - footer) / 10 lines fit on a page. The footer shows the page, the
// page's sum, the sum carried from earlier pages and the total so far.
TListProject GridProject(double footerMm)
{
    TListProject p;
    p.page.paper = QStringLiteral("Custom");
    p.page.customWidthMm = 80;
    p.page.customHeightMm = 100;
    p.page.marginLeftMm = p.page.marginRightMm = 0;
    p.page.marginTopMm = p.page.marginBottomMm = 10;
    p.columnHeader.visible = false;
    p.detailMinHeightMm = 10;
    p.pageFooter = TBand();
    p.pageFooter.heightMm = footerMm;
    const auto footerText = [&p](double y, const QString &expression) {
        TBandText t;
        t.expression = expression;
        t.yMm = y;
        t.widthMm = 80;
        t.font.sizePt = 7;
        p.pageFooter.texts.append(t);
    };
    footerText(0, QStringLiteral("\"Seite \" + Page() + \" von \" + Pages()"));
    footerText(4, QStringLiteral("\"Seitensumme \" + FORMAT(PageSum(Betrag), \"0.00\")"));
    footerText(8, QStringLiteral("\"Übertrag \" + FORMAT(Carried(Betrag), \"0.00\")"));
    footerText(12, QStringLiteral("\"Gesamt \" + FORMAT(Sum(Betrag), \"0.00\") + \" in \" + Count(Nr)"));
    for (const auto &[title, width, align] :
         {std::tuple{QStringLiteral("Nr"), 15.0, TAlign::Right}, std::tuple{QStringLiteral("Text"), 40.0, TAlign::Left},
          std::tuple{QStringLiteral("Betrag"), 25.0, TAlign::Right}}) {
        TListColumn c;
        c.title = title;
        c.expression = title;
        c.widthMm = width;
        c.align = align;
        p.columns.append(c);
    }
    return p;
}

QString Money(double value)
{
    return QString::number(value, 'f', 2).replace(u'.', u',');
}

// Runs work in the next modal dialog once it is shown and active; kept
// until the call that shows the dialog returns.
[[nodiscard]] testsupport::WhenActive WhenModal(std::function<void(QWidget *)> work,
                                                testsupport::Where at = testsupport::Where::current())
{
    return testsupport::WhenActive([] { return QApplication::activeModalWidget(); }, std::move(work),
                                   QStringLiteral("modal dialog"), at);
}

void Click(QWidget *dialog, const char *name)
{
    auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    button->click();
}

QString PdfText(const QString &path)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return QString();
    QString text;
    for (int i = 0; i < doc.pageCount(); ++i)
        text += doc.getAllText(i).text() + u'\n';
    return text;
}

// Fails unless each of texts occurs in haystack after the one before.
void VerifyInOrder(const QString &haystack, const QStringList &texts)
{
    qsizetype from = 0;
    for (const QString &t : texts) {
        const qsizetype at = haystack.indexOf(t, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("%1 missing or out of order in: %2").arg(t, haystack)));
        from = at + t.size();
    }
}

} // namespace

class TestReportLib : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void expressionValues_data();
    void expressionValues();
    void expressionErrors_data();
    void expressionErrors();

    void projectRoundTrip();
    void projectUnknownKeysAndMigration();
    void damagedProjects_data();
    void damagedProjects();

    void pagination_data();
    void pagination();
    void defaultLayoutPreviewPdf();
    void missingFontFallsBack();
    void fieldTextThatIsNoNumberStopsTheRun();
    void abortInProgressBox();
    void cancelInPrintOptionsThenStartAgain();
    void previewWindowSearchAndDelete();
    void setupPrinterStoresOnePageLayout();
    void vanishedPrinterFallsBackToDefault();
    void printToPrivateCupsQueue();
    void componentSetUpAndSeams();
    void samplePageForDesigner();

private:
    QTemporaryDir m_dir;
    testsupport::PrivateCups m_cups;
    QString m_cupsProblem;
    QStringList m_errors, m_notices;
    std::unique_ptr<QWidget> m_form;
    std::unique_ptr<TReportLib> m_lib;
};

void TestReportLib::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Liberation Sans")),
             "the Liberation fonts are missing (package fonts-liberation2)");
    SetRegionalSettings(testsupport::german());
    testsupport::fixClock();
    // Before the first printer query of the process.
    m_cupsProblem = testsupport::PrivateCups::unavailableReason();
    if (m_cupsProblem.isEmpty() && !m_cups.start(Queue, &m_cupsProblem))
        QFAIL(qPrintable(QStringLiteral("private CUPS scheduler: ") + m_cupsProblem));
    SetErrorHook([this](QWidget *, const QString &message) { m_errors.append(message); });
    TReportLib::SetNoticeHook([this](QWidget *, const QString &text) { m_notices.append(text); });
}

void TestReportLib::cleanupTestCase()
{
    SetErrorHook({});
    TReportLib::SetNoticeHook({});
    m_cups.stop();
}

void TestReportLib::init()
{
    m_errors.clear();
    m_notices.clear();
    TReportLib::ClearDefinedFields();
    m_form = std::make_unique<QWidget>();
    m_lib = std::make_unique<TReportLib>(m_form.get());
    m_lib->SupportPageBreak = TReportLib::Yes;
    m_lib->NewExpressions = TReportLib::Enable;
    m_lib->OnlyOneTable = true;
    m_lib->Loaded();
}

void TestReportLib::cleanup()
{
    m_lib.reset();
    m_form.reset();
}

void TestReportLib::expressionValues_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field as text") << "Betrag" << "12,5";
    QTest::newRow("field with blank in brackets") << "[Mit Blank]" << "x y";
    QTest::newRow("field read as number") << "Betrag * 2" << "25";
    QTest::newRow("precedence and parentheses") << "1 + 2 * 3 - (4 - 1) / 2" << "5,5";
    QTest::newRow("literal text joins") << "\"Seite \" + Page() + \" von \" + Pages()" << "Seite 2 von 5";
    QTest::newRow("quote inside text") << "\"a\"\"b\"" << "a\"b";
    QTest::newRow("two field texts join") << "Nr + Betrag" << "712,5";
    QTest::newRow("field plus number adds") << "Betrag + 1" << "13,5";
    QTest::newRow("unary minus") << "-Betrag" << "-12,5";
    QTest::newRow("comparison numbers") << "IF(Betrag > 9, \"groß\", \"klein\")" << "groß";
    QTest::newRow("comparison texts") << "IF(Gebucht = \"Ja\", 1, 0)" << "1";
    QTest::newRow("dates compare as dates") << "IF(Datum < \"01.01.2025\", \"alt\", \"neu\")" << "neu";
    QTest::newRow("format number grouped") << "FORMAT(Gross, \"#,##0.00\")" << "1.234.567,89";
    QTest::newRow("format number with text") << "FORMAT(Betrag, \"0.00 EUR\")" << "12,50 EUR";
    QTest::newRow("format negative rounds") << "FORMAT(-0.004, \"0.00\")" << "0,00";
    QTest::newRow("format date") << "FORMAT(Datum, \"yyyy-mm-dd\")" << "2026-03-05";
    QTest::newRow("format empty field") << "FORMAT(Leer, \"0.00\")" << "";
    QTest::newRow("today") << "Today()" << "15.06.2026";
    QTest::newRow("date arithmetic") << "Today() - Date(Datum)" << "102";
    QTest::newRow("function names any case") << "if(1 = 1, TEXT(3), 4)" << "3";
    QTest::newRow("aggregate from context") << "Sum(Betrag) + 0" << "42";
    QTest::newRow("empty expression") << "" << "";
}

void TestReportLib::expressionValues()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    MapContext context;
    context.fields = {{QStringLiteral("Betrag"), QStringLiteral("12,5")},
                      {QStringLiteral("Nr"), QStringLiteral("7")},
                      {QStringLiteral("Gross"), QStringLiteral("1234567,891")},
                      {QStringLiteral("Gebucht"), QStringLiteral("Ja")},
                      {QStringLiteral("Datum"), QStringLiteral("05.03.2026")},
                      {QStringLiteral("Leer"), QString()},
                      {QStringLiteral("Mit Blank"), QStringLiteral("x y")}};
    TExpression e;
    TExpressionError error;
    QVERIFY2(e.parse(expression, &error), qPrintable(error.message));
    TValue value;
    QVERIFY2(e.evaluate(context, value, &error), qPrintable(error.message));
    QCOMPARE(TExpression::display(value), expected);
}

void TestReportLib::expressionErrors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("says");
    QTest::newRow("unclosed parenthesis") << "(1 + 2" << false << 7 << "„)“ erwartet";
    QTest::newRow("unknown function") << "1 + Foo(2)" << false << 5 << "unbekannte Funktion „Foo“";
    QTest::newRow("unclosed text") << "\"abc" << false << 1 << "nicht abgeschlossen";
    QTest::newRow("wrong arity") << "IF(1, 2)" << false << 1 << "IF erwartet 3";
    QTest::newRow("nested aggregate") << "Sum(Sum(Betrag))" << false << 5 << "keine weitere Summenfunktion";
    QTest::newRow("stray character") << "Betrag # 2" << false << 8 << "unerwartetes Zeichen „#“";
    QTest::newRow("field text no number") << "Text * 2" << true << 1 << "das Feld „Text“ mit dem Text „zwölf“ ist keine Zahl";
    QTest::newRow("unknown field") << "1 + Nix" << true << 5 << "unbekanntes Feld „Nix“";
    QTest::newRow("division by zero") << "Betrag / 0" << true << 8 << "Division durch Null";
    QTest::newRow("format of a text") << "FORMAT(Text, \"0.00\")" << true << 1 << "„zwölf“ passt nicht zum Format";
    QTest::newRow("nested too deep") << QString(300, u'(') + u'1' + QString(300, u')') << false << 201 << "zu tief verschachtelt";
    QTest::newRow("chain too long") << QStringLiteral("1") + QStringLiteral(" + 1").repeated(250) << false << 799 << "zu tief verschachtelt";
    QTest::newRow("condition no truth") << "IF(Text, 1, 2)" << true << 4 << "kein Wahrheitswert";
}

void TestReportLib::expressionErrors()
{
    QFETCH(QString, expression);
    QFETCH(bool, parses);
    QFETCH(int, position);
    QFETCH(QString, says);
    MapContext context;
    context.fields = {{QStringLiteral("Betrag"), QStringLiteral("12,5")}, {QStringLiteral("Text"), QStringLiteral("zwölf")}};
    TExpression e;
    TExpressionError error;
    QCOMPARE(e.parse(expression, &error), parses);
    if (parses) {
        TValue value;
        QVERIFY(!e.evaluate(context, value, &error));
    }
    QCOMPARE(error.position, position);
    QVERIFY2(error.message.contains(says), qPrintable(error.message));
    QVERIFY2(error.message.contains(QStringLiteral("„%1“").arg(expression)), qPrintable(error.message));
    QVERIFY2(error.message.contains(QStringLiteral("Position %1").arg(position)), qPrintable(error.message));
}

void TestReportLib::projectRoundTrip()
{
    TListProject p = TListProject::DefaultFor({QStringLiteral("Nr"), QStringLiteral("Mit Blank")});
    QCOMPARE(p.columns.size(), 2);
    QCOMPARE(p.columns.at(1).expression, QStringLiteral("[Mit Blank]"));
    p.page.paper = QStringLiteral("A5");
    p.page.orientation = TOrientation::Landscape;
    p.page.marginLeftMm = 7.5;
    p.printer = {QStringLiteral("Büro"), QStringLiteral("Fach 2"), TDuplex::LongSide, 3};
    p.columns[0].align = TAlign::Right;
    p.columns[0].format = QStringLiteral("0.00");
    p.columns[0].wrap = true;
    p.columns[0].font = {QStringLiteral("Times New Roman"), 8, true, true, true};
    p.title.texts.append(TBandText{QStringLiteral("\"Scheckliste\""), 0, 0, 100, 0, TAlign::Center, {}, false, {}});
    p.summary.heightMm = 12;
    p.alternateShading = true;
    p.shadingColor = QColor(0x12, 0x34, 0x56);
    p.gridLines = true;
    p.pageFooter.texts.clear();
    p.page.customHeightMm = 100;  // a custom size kept while the paper is not "Custom"

    const QString path = m_dir.filePath(QStringLiteral("round.lst"));
    QString message;
    QVERIFY2(SaveListProject(p, path, &message), qPrintable(message));
    const TLoadResult back = LoadListProject(path);
    QCOMPARE(back.status, TLoadStatus::Loaded);
    QVERIFY(back.project == p);

    // Defaults stay out of the file; a default project reads back as one.
    const QJsonObject json = QJsonDocument::fromJson(SerializeListProject(TListProject::DefaultFor({}))).object();
    QCOMPARE(json.value(QStringLiteral("version")).toInt(), ProjectFormatVersion);
    QVERIFY(!json.contains(QStringLiteral("printer")));
    QVERIFY(!json.contains(QStringLiteral("page")));
    QVERIFY(ParseListProject(SerializeListProject(TListProject::DefaultFor({})), path).project
            == TListProject::DefaultFor({}));

    // Names are matched without regard to case.
    QCOMPARE(LoadListProject(m_dir.filePath(QStringLiteral("ROUND.LST"))).status, TLoadStatus::Loaded);
    // A missing project is the default layout with every field as a column.
    const TLoadResult missing = LoadListProject(m_dir.filePath(QStringLiteral("fehlt.lst")), {QStringLiteral("A"), QStringLiteral("B")});
    QCOMPARE(missing.status, TLoadStatus::Missing);
    QCOMPARE(missing.project.columns.size(), 2);
}

void TestReportLib::projectUnknownKeysAndMigration()
{
    const QString path = m_dir.filePath(QStringLiteral("unknown.lst"));
    testsupport::writeFile(path, R"({"format": "Talvero-Listenprojekt", "version": 2, "zukunft": {"a": 1},
        "page": {"paper": "A4", "wasserzeichen": "ENTWURF"},
        "columns": [{"title": "Nr", "expression": "Nr", "farbe": "rot"}]})");
    TLoadResult loaded = LoadListProject(path);
    QCOMPARE(loaded.status, TLoadStatus::Loaded);
    loaded.project.columns[0].widthMm = 44;
    QVERIFY(SaveListProject(loaded.project, path));
    const QJsonObject saved = QJsonDocument::fromJson(testsupport::readFile(path)).object();
    QCOMPARE(saved.value(QStringLiteral("zukunft")).toObject().value(QStringLiteral("a")).toInt(), 1);
    QCOMPARE(saved.value(QStringLiteral("page")).toObject().value(QStringLiteral("wasserzeichen")).toString(), QStringLiteral("ENTWURF"));
    const QJsonObject column = saved.value(QStringLiteral("columns")).toArray().at(0).toObject();
    QCOMPARE(column.value(QStringLiteral("farbe")).toString(), QStringLiteral("rot"));
    QCOMPARE(column.value(QStringLiteral("width")).toDouble(), 44.0);

    // Version 1 named the column's field and kept the footer reserve apart.
    const TLoadResult old = ParseListProject(R"({"format": "Talvero-Listenprojekt", "version": 1, "footerReserve": 14,
        "columns": [{"title": "Zweck", "field": "Verwendungszweck"}, {"field": "Mit Blank"}]})", path);
    QCOMPARE(old.status, TLoadStatus::Loaded);
    QCOMPARE(old.fileVersion, 1);
    QCOMPARE(old.project.columns.at(0).expression, QStringLiteral("Verwendungszweck"));
    QCOMPARE(old.project.columns.at(1).expression, QStringLiteral("[Mit Blank]"));
    QCOMPARE(old.project.pageFooter.heightMm, 14.0);
    QVERIFY(!old.project.unknown.contains(QStringLiteral("footerReserve")));
}

void TestReportLib::damagedProjects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    QTest::newRow("not json") << QByteArray("{\"format\": \"Talvero-Listenprojekt\", ") << "kein gültiges JSON";
    QTest::newRow("someone else's json") << QByteArray("{\"version\": 2}") << "keine Talvero-Projektdatei";
    QTest::newRow("no version") << QByteArray(R"({"format": "Talvero-Listenprojekt"})") << "Formatversion fehlt";
    QTest::newRow("newer version") << QByteArray(R"({"format": "Talvero-Listenprojekt", "version": 9})") << "Formatversion 9 ist neuer";
    QTest::newRow("wrong type") << QByteArray(R"({"format": "Talvero-Listenprojekt", "version": 2, "columns": {}})") << "columns ist keine Liste";
    QTest::newRow("negative width") << QByteArray(R"({"format": "Talvero-Listenprojekt", "version": 2, "columns": [{"width": -3}]})") << "columns[0].width";
    QTest::newRow("unknown paper") << QByteArray(R"({"format": "Talvero-Listenprojekt", "version": 2, "page": {"paper": "Serviette"}})") << "kein bekanntes Papierformat";
}

void TestReportLib::damagedProjects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SCHECK.lst"));
    testsupport::writeFile(path, bytes);

    const TLoadResult loaded = LoadListProject(path);
    QCOMPARE(loaded.status, TLoadStatus::Damaged);
    QVERIFY2(loaded.message.contains(why), qPrintable(loaded.message));
    QVERIFY2(loaded.message.contains(path), qPrintable(loaded.message));

    // Printing and the printer setup refuse it and leave it as it is.
    QCOMPARE(m_lib->StartPrint(m_lib->hJob(), ProjectList, path, PrintToPreview, 0, nullptr, QString()), ResultError);
    QCOMPARE(m_lib->SetupPrinter(m_lib->hJob(), nullptr, ProjectList, path), ResultError);
    QCOMPARE(m_errors.size(), 2);
    QVERIFY(m_errors.at(1).contains(path));
    QCOMPARE(testsupport::readFile(path), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // A save over it keeps it beside itself first.
    QVERIFY(SaveListProject(TListProject::DefaultFor({QStringLiteral("Nr")}), path));
    const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("SCHECK.lst.defekt-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^SCHECK\\.lst\\.defekt-\\d{4}-\\d\\d-\\d\\d-\\d{6}$")).match(kept.front()).hasMatch());
    QCOMPARE(testsupport::readFile(dir.filePath(kept.front())), bytes);
    QCOMPARE(LoadListProject(path).status, TLoadStatus::Loaded);
}

void TestReportLib::pagination_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<double>("footer");
    QTest::addColumn<bool>("callerBreaks");
    QTest::addColumn<QList<int>>("linesPerPage");
    QTest::addColumn<int>("breaks");
    QTest::newRow("exact fit") << 6 << 20.0 << true << QList<int>{6} << 0;
    QTest::newRow("one line over") << 7 << 20.0 << true << QList<int>{6, 1} << 1;
    QTest::newRow("footer reserve") << 6 << 30.0 << true << QList<int>{5, 1} << 1;
    QTest::newRow("three pages") << 13 << 20.0 << true << QList<int>{6, 6, 1} << 2;
    QTest::newRow("empty report") << 0 << 20.0 << true << QList<int>{0} << 0;
    QTest::newRow("library breaks itself") << 7 << 20.0 << false << QList<int>{6, 1} << 0;
}

void TestReportLib::pagination()
{
    QFETCH(int, records);
    QFETCH(double, footer);
    QFETCH(bool, callerBreaks);
    QFETCH(QList<int>, linesPerPage);
    QFETCH(int, breaks);

    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("grid.lst"));
    QVERIFY(SaveListProject(GridProject(footer), project));
    m_lib->SetJobOption(m_lib->hJob(), JobOptionSupportPageBreak, callerBreaks ? 1 : 0);
    const QList<Record> list = Records(records);
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPreview, list);
    QCOMPARE(w.start, ResultOk);
    QCOMPARE(w.last, ResultOk);
    QCOMPARE(w.end, ResultOk);
    QCOMPARE(w.sent, records);
    QCOMPARE(w.breaks, breaks);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));

    TPageList pages;
    QString error;
    QVERIFY2(pages.readFile(TReportLib::PreviewPagesPath(project, dir.path()), &error), qPrintable(error));
    QCOMPARE(pages.pageCount(), linesPerPage.size());
    const QList<QStringList> texts = PageTexts(pages);
    const double bodyBottom = 100 - 10 - footer;
    int next = 0;
    double total = 0;
    for (int page = 0; page < pages.pageCount(); ++page) {
        // Each record once, in order, on the page it fits.
        QStringList numbers;
        double pageSum = 0;
        const double carried = total;
        for (int k = 0; k < linesPerPage.at(page); ++k, ++next) {
            const Record &r = list.at(next);
            QVERIFY2(texts.at(page).count(r.text) == 1, qPrintable(r.text));
            pageSum += r.betrag.left(r.betrag.indexOf(u',')).toDouble() + 0.5;
        }
        total += pageSum;
        const QStringList &t = texts.at(page);
        QVERIFY2(t.contains(QStringLiteral("Seite %1 von %2").arg(page + 1).arg(pages.pageCount())), qPrintable(t.join(u'|')));
        QVERIFY2(t.contains(QStringLiteral("Seitensumme ") + Money(pageSum)), qPrintable(t.join(u'|')));
        QVERIFY2(t.contains(QStringLiteral("Übertrag ") + Money(carried)), qPrintable(t.join(u'|')));
        QVERIFY2(t.contains(QStringLiteral("Gesamt %1 in %2").arg(Money(total)).arg(next)), qPrintable(t.join(u'|')));
        // No line reaches into the footer's reserve.
        for (const TPageItem &item : pages.pages[static_cast<size_t>(page)]) {
            if (item.kind == TPageItem::Text && pages.text(item).startsWith(u"Eintrag"))
                QVERIFY(item.y + pages.metrics(item.font).descent() <= bodyBottom + 1e-3);
        }
    }
    QCOMPARE(next, records);
}

void TestReportLib::defaultLayoutPreviewPdf()
{
    // No project file: the default layout, every field a column.
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("SCHECK.lst"));
    QList<Record> list = {{QStringLiteral("101"), QStringLiteral("Miete Januar"), QStringLiteral("750")},
                          {QStringLiteral("102"), QStringLiteral("Strom Ärger €"), QStringLiteral("61,25")},
                          {QStringLiteral("103"), QStringLiteral("Zeitung"), QStringLiteral("19,9")}};
    const Walk w = RunList(*m_lib, project, dir.path() + u'/', PrintToPreview, list);
    QCOMPARE(w.end, ResultOk);
    QVERIFY(!QFileInfo::exists(project));
    const QString pdf = TReportLib::PreviewPdfPath(project, dir.path());
    VerifyInOrder(PdfText(pdf), {QStringLiteral("Nr"), QStringLiteral("Text"), QStringLiteral("Betrag"),
                                 QStringLiteral("101"), QStringLiteral("Miete Januar"), QStringLiteral("750"),
                                 QStringLiteral("102"), QStringLiteral("Strom Ärger €"), QStringLiteral("61,25"),
                                 QStringLiteral("103"), QStringLiteral("Zeitung"), QStringLiteral("19,9"),
                                 QStringLiteral("Seite 1 von 1")});

    // Every font is embedded, and Arial is drawn with Liberation Sans.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    QVERIFY(fonts.waitForFinished(10000));
    const QStringList lines = QString::fromLocal8Bit(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, "pdffonts lists no font");
    for (const QString &line : lines.mid(2)) {
        const QStringList cells = line.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(cells.size() >= 6 && cells.at(cells.size() - 5) == u"yes", qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("Liberation")), qPrintable(line));
    }
}

void TestReportLib::missingFontFallsBack()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("font.lst"));
    TListProject p = TListProject::DefaultFor({QStringLiteral("Nr"), QStringLiteral("Text"), QStringLiteral("Betrag")});
    p.columns[1].font.family = QStringLiteral("Keine Solche Schrift");
    p.columns[2].font.family = QStringLiteral("Times New Roman");
    QVERIFY(SaveListProject(p, project));
    QCOMPARE(RunList(*m_lib, project, dir.path(), PrintToPreview, Records(2)).end, ResultOk);
    const QString pdf = TReportLib::PreviewPdfPath(project, dir.path());
    VerifyInOrder(PdfText(pdf), {QStringLiteral("Eintrag 1"), QStringLiteral("1,5"), QStringLiteral("Eintrag 2")});
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    QVERIFY(fonts.waitForFinished(10000));
    const QString listed = QString::fromLocal8Bit(fonts.readAllStandardOutput());
    QVERIFY2(listed.contains(QStringLiteral("LiberationSerif")), qPrintable(listed));
    QVERIFY2(listed.contains(QStringLiteral("LiberationSans ")), qPrintable(listed));
}

void TestReportLib::fieldTextThatIsNoNumberStopsTheRun()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("grid.lst"));
    QVERIFY(SaveListProject(GridProject(20), project));
    QList<Record> list = Records(3);
    list[1].betrag = QStringLiteral("zwölf");
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPreview, list);
    QCOMPARE(w.last, ResultError);
    QCOMPARE(w.sent, 2);  // the failed one is counted, then the walk ends
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.front().contains(QStringLiteral("das Feld „Betrag“ mit dem Text „zwölf“ ist keine Zahl")),
             qPrintable(m_errors.front()));
}

void TestReportLib::abortInProgressBox()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("grid.lst"));
    QVERIFY(SaveListProject(GridProject(20), project));
    // An earlier preview that an aborted run must not leave to be shown.
    testsupport::writeFile(TReportLib::PreviewPdfPath(project, dir.path()), "alt");
    const qint16 job = m_lib->hJob();
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPreview, Records(40), BoxProgress, {}, [&](int sent) {
        if (sent == 5) {
            QWidget *box = m_lib->ProgressBox(job);
            QVERIFY(box && box->isVisible());
            QCOMPARE(box->windowTitle(), QStringLiteral("Druckausgabe"));
            Click(box, "abbrechen");
        }
    });
    QCOMPARE(w.last, ResultUserAborted);
    QCOMPARE(w.sent, 6);  // the refused record is counted, then the walk ends
    QVERIFY(w.end < 0);
    QVERIFY(!m_lib->ProgressBox(job));
    QVERIFY(!QFileInfo::exists(TReportLib::PreviewPdfPath(project, dir.path())));
    QVERIFY(!QFileInfo::exists(TReportLib::PreviewPagesPath(project, dir.path())));
    // The job goes on working.
    QCOMPARE(RunList(*m_lib, project, dir.path(), PrintToPreview, Records(2)).end, ResultOk);
}

void TestReportLib::cancelInPrintOptionsThenStartAgain()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("SCHECK.lst"));
    const qint16 job = m_lib->hJob();
    const auto cancel = [&] {
        const auto answer = WhenModal([](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Drucken"));
            Click(dialog, "abbrechen");
        });
        return m_lib->ShowPrintOptions(job, nullptr, QStringLiteral("Drucken"));
    };
    const Walk cancelled = RunList(*m_lib, project, dir.path(), PrintToPreview, Records(3), 0, cancel);
    QCOMPARE(cancelled.options, ResultCancelled);
    QCOMPARE(m_lib->PrintRecord(job), ResultNotPrinting);
    QVERIFY(!QFileInfo::exists(TReportLib::PreviewPdfPath(project, dir.path())));

    const auto ok = [&] {
        const auto answer = WhenModal([](QWidget *dialog) { Click(dialog, "ok"); });
        return m_lib->ShowPrintOptions(job, nullptr, QStringLiteral("Drucken"));
    };
    const Walk again = RunList(*m_lib, project, dir.path(), PrintToPreview, Records(3), 0, ok);
    QCOMPARE(again.options, ResultOk);
    QCOMPARE(again.end, ResultOk);
    QVERIFY(PdfText(TReportLib::PreviewPdfPath(project, dir.path())).contains(QStringLiteral("Eintrag 3")));
}

void TestReportLib::previewWindowSearchAndDelete()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("grid.lst"));
    TListProject grid = GridProject(20);
    grid.columns[1].wrap = true;
    QVERIFY(SaveListProject(grid, project));
    QList<Record> list = Records(20);
    list[19].text = QStringLiteral("Ein langer Text über drei Zeilen der Spalte");
    QCOMPARE(RunList(*m_lib, project, dir.path(), PrintToPreview, list).end, ResultOk);
    testsupport::writeFile(dir.filePath(QStringLiteral("grid.lst.pdf")), "nicht unsere");

    bool seen = false;
    const auto answer = WhenModal([&](QWidget *window) {
        auto *preview = qobject_cast<TPreviewWindow *>(window);
        QVERIFY(preview);
        seen = true;
        QCOMPARE(preview->pageCount(), 4);
        QCOMPARE(preview->thumbnails()->count(), 4);
        // "Eintrag 1" is in Eintrag 1 and 10 to 19; the hit on page 3 jumps there.
        QCOMPARE(preview->search(QStringLiteral("eintrag 1")), 11);
        preview->hits()->setCurrentRow(7);  // Eintrag 16: the 13th..18th lines are on page 3
        QCOMPARE(preview->currentPage(), 2);
        QCOMPARE(preview->search(QStringLiteral("nirgends")), 0);
        // A wrapped text is found across its lines.
        QCOMPARE(preview->search(QStringLiteral("langer Text über")), 1);
        QCOMPARE(preview->hits()->item(0)->text(), QStringLiteral("Seite 4: Ein langer Text über drei Zeilen der Spalte"));
        preview->goToPage(3);
        QCOMPARE(preview->currentPage(), 3);
        const QString copy = dir.filePath(QStringLiteral("kopie.pdf"));
        QVERIFY(preview->saveAs(copy));
        QVERIFY(PdfText(copy).contains(QStringLiteral("Eintrag 19")));
        preview->accept();
    });
    QCOMPARE(m_lib->ShowPreview(m_lib->hJob(), project, dir.path(), nullptr), ResultOk);
    QVERIFY(seen);

    QCOMPARE(m_lib->DeletePreview(m_lib->hJob(), project, dir.path()), ResultOk);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("grid.lst"), QStringLiteral("grid.lst.pdf"), QStringLiteral("kopie.pdf")}));
    // Without preview files there is a notice and no window.
    QCOMPARE(m_lib->ShowPreview(m_lib->hJob(), project, dir.path(), nullptr), ResultError);
    QCOMPARE(m_notices.size(), 1);
}

void TestReportLib::setupPrinterStoresOnePageLayout()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("SCHECK.lst"));
    Define(*m_lib, Records(1).front());
    const auto answer = WhenModal([](QWidget *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Druckereinrichtung"));
        auto *paper = dialog->findChild<QComboBox *>(QStringLiteral("papier"));
        QVERIFY(paper);
        const int a5 = paper->findData(QStringLiteral("A5"));
        QVERIFY(a5 >= 0);
        paper->setCurrentIndex(a5);
        dialog->findChild<QRadioButton *>(QStringLiteral("querformat"))->setChecked(true);
        Click(dialog, "ok");
    });
    QCOMPARE(m_lib->SetupPrinter(m_lib->hJob(), nullptr, ProjectList, project), ResultOk);
    const TLoadResult saved = LoadListProject(project);
    QCOMPARE(saved.status, TLoadStatus::Loaded);
    QCOMPARE(saved.project.page.paper, QStringLiteral("A5"));
    QCOMPARE(saved.project.page.orientation, TOrientation::Landscape);
    QCOMPARE(saved.project.columns.size(), 3);  // the default layout of the fields, now kept

    // The preview pages come out A5 landscape: 595 x 420 points.
    QCOMPARE(RunList(*m_lib, project, dir.path(), PrintToPreview, Records(2)).end, ResultOk);
    QPdfDocument doc;
    QCOMPARE(doc.load(TReportLib::PreviewPdfPath(project, dir.path())), QPdfDocument::Error::None);
    const QSizeF size = doc.pagePointSize(0);
    QVERIFY2(qAbs(size.width() - 595.3) < 1.5 && qAbs(size.height() - 419.5) < 1.5,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

void TestReportLib::vanishedPrinterFallsBackToDefault()
{
    if (!m_cupsProblem.isEmpty())
        QSKIP(qPrintable(m_cupsProblem));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("SCHECK.lst"));
    TListProject p = TListProject::DefaultFor({QStringLiteral("Nr"), QStringLiteral("Text"), QStringLiteral("Betrag")});
    p.printer.printerName = QStringLiteral("Längst verschrottet");
    QVERIFY(SaveListProject(p, project));
    QString chosen;
    const qint16 job = m_lib->hJob();
    QVERIFY(SaveListProject(p, project));
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPrinter, {}, 0, [&] {
        const auto answer = WhenModal([&](QWidget *dialog) {
            chosen = dialog->findChild<QComboBox *>(QStringLiteral("drucker"))->currentData().toString();
            Click(dialog, "abbrechen");
        });
        return m_lib->ShowPrintOptions(job, nullptr, QStringLiteral("Drucken"));
    });
    QCOMPARE(w.options, ResultCancelled);
    QCOMPARE(chosen, Queue);
    QCOMPARE(m_notices.size(), 1);
    QVERIFY2(m_notices.front().contains(QStringLiteral("„Längst verschrottet“ ist nicht mehr vorhanden")),
             qPrintable(m_notices.front()));
    QVERIFY(m_notices.front().contains(QStringLiteral("„talvero“")));
}

void TestReportLib::printToPrivateCupsQueue()
{
    if (!m_cupsProblem.isEmpty())
        QSKIP(qPrintable(m_cupsProblem));
    QVERIFY(QPrinterInfo::availablePrinterNames().contains(Queue));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("SCHECK.lst"));
    QFile::remove(m_cups.output());
    const qint16 job = m_lib->hJob();
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPrinter, Records(60), BoxProgress, [&] {
        const auto answer = WhenModal([](QWidget *dialog) {
            auto *printer = dialog->findChild<QComboBox *>(QStringLiteral("drucker"));
            QCOMPARE(printer->currentData().toString(), Queue);
            Click(dialog, "ok");
        });
        return m_lib->ShowPrintOptions(job, nullptr, QStringLiteral("Drucken"));
    });
    QCOMPARE(w.end, ResultOk);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QString why;
    QVERIFY2(m_cups.waitForJob(20000, &why), qPrintable(why));
    // The queue's file is what the printer got: the pages as text, in order.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_cups.output(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(10000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    VerifyInOrder(printed, {QStringLiteral("Nr"), QStringLiteral("Eintrag 1"), QStringLiteral("Eintrag 2"),
                            QStringLiteral("Seite 1 von 2"), QStringLiteral("Eintrag 59"),
                            QStringLiteral("Eintrag 60"), QStringLiteral("Seite 2 von 2")});
    QVERIFY(printed.contains(QStringLiteral("60,5")));
    QPdfDocument out;
    QCOMPARE(out.load(m_cups.output()), QPdfDocument::Error::None);
    QCOMPARE(out.pageCount(), 2);
    const QSizeF a4 = out.pagePointSize(0);  // the project's A4, not scaled to anything else
    QVERIFY2(qAbs(a4.width() - 595.3) < 1.5 && qAbs(a4.height() - 841.9) < 1.5,
             qPrintable(QStringLiteral("%1 x %2").arg(a4.width()).arg(a4.height())));

    // The preview's "Drucken..." plays the recorded pages onto the queue.
    QCOMPARE(RunList(*m_lib, project, dir.path(), PrintToPreview, Records(3)).end, ResultOk);
    TPreviewWindow preview(nullptr, TReportLib::PreviewPdfPath(project, dir.path()),
                           TReportLib::PreviewPagesPath(project, dir.path()), QStringLiteral("SCHECK.lst"));
    QVERIFY(preview.isLoaded());
    QFile::remove(m_cups.output());
    QVERIFY2(preview.printTo(Queue, 1, &why), qPrintable(why));
    QVERIFY2(m_cups.waitForJob(20000, &why), qPrintable(why));
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_cups.output(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(10000));
    VerifyInOrder(QString::fromUtf8(text.readAllStandardOutput()),
                  {QStringLiteral("Eintrag 1"), QStringLiteral("Eintrag 3"), QStringLiteral("Seite 1 von 1")});
}

void TestReportLib::componentSetUpAndSeams()
{
    // The set-up properties land in the dialog style word.
    QCOMPARE(static_cast<quint16>(m_lib->GetDialogStyle(m_lib->hJob())) & DialogStyleModeMask, 1);
    m_lib->Dialog3DText = TReportLib::Texts_3D;
    m_lib->DialogMode = TReportLib::Mode_1;
    m_lib->Loaded();
    QCOMPARE(static_cast<quint16>(m_lib->GetDialogStyle(m_lib->hJob())), quint16(0x8002));

    // Field definitions are shared: another component's job sees them.
    QWidget otherForm;
    TReportLib other(&otherForm);
    QVERIFY(other.hJob() >= 0);
    other.DefineField(other.hJob(), QStringLiteral("Nr"), QStringLiteral("1"), FieldText, QString());
    m_lib->DefineField(m_lib->hJob(), QStringLiteral("Nr"), QStringLiteral("2"), FieldText, QString());
    QCOMPARE(TReportLib::DefinedFields().size(), 1);
    QCOMPARE(TReportLib::DefinedFields().front().contents, QStringLiteral("2"));
    QCOMPARE(m_lib->PrintRecord(static_cast<qint16>(m_lib->hJob() + 7)), ResultBadJob);

    // When no language code gives a job, the report error comes once.
    QStringList reported;
    TReportLib::SetOpenJobHook([](qint16) { return qint16(-1); });
    TReportLib::SetReportErrorHook([&](QWidget *, const QString &caption, const QString &text) {
        reported << caption << text;
    });
    {
        QWidget form;
        TReportLib failing(&form);
        QVERIFY(failing.hJob() < 0);
    }
    TReportLib::SetOpenJobHook({});
    TReportLib::SetReportErrorHook({});
    QCOMPARE(reported, (QStringList{QStringLiteral("Report Error"),
                                    QStringLiteral("Can't find the report library's default language file.")}));

    // The designer comes through its hook; without one, a notice.
    QCOMPARE(m_lib->DesignLayout(m_lib->hJob(), nullptr, QStringLiteral("Entwurf"), ProjectList, QStringLiteral("x.lst")),
             ResultError);
    QCOMPARE(m_notices.size(), 1);
    QString gotTitle, gotFile;
    TReportLib::SetDesignLayoutHook([&](TReportLib &, qint16, QWidget *, const QString &title, const QString &file) {
        gotTitle = title;
        gotFile = file;
        return qint16(0);
    });
    QCOMPARE(m_lib->DesignLayout(m_lib->hJob(), nullptr, QStringLiteral("Entwurf"), ProjectList, QStringLiteral("x.lst")),
             ResultOk);
    TReportLib::SetDesignLayoutHook({});
    QCOMPARE(gotTitle, QStringLiteral("Entwurf"));
    QCOMPARE(gotFile, QStringLiteral("x.lst"));
}

void TestReportLib::samplePageForDesigner()
{
    TListProject p = GridProject(20);
    p.pageFooter.texts.clear();  // the reserve stays, empty
    const QList<TReportField> fields = {{QStringLiteral("Nr"), QStringLiteral("7")},
                                        {QStringLiteral("Text"), QStringLiteral("Beispiel")},
                                        {QStringLiteral("Betrag"), QStringLiteral("12,5")}};
    QImage image(400, 500, QImage::Format_RGB32);  // 5 pixels per millimetre
    image.fill(Qt::gray);
    QStringList errors;
    {
        QPainter painter(&image);
        RenderSamplePage(p, fields, 0, painter, 5.0, &errors);
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // Six lines of 10 mm from 10 mm down: ink in the text column of each,
    // none below the last line above the footer.
    const auto inkIn = [&image](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    QCOMPARE(image.pixel(2, 2), QColor(Qt::white).rgb());
    for (int line = 0; line < 6; ++line)
        QVERIFY2(inkIn(75, 50 + line * 50, 275, 100 + line * 50), qPrintable(QString::number(line)));
    QVERIFY(!inkIn(0, 351, 400, 349 + 50));

    p.columns[2].expression = QStringLiteral("Betrag * Text");
    QImage broken(400, 500, QImage::Format_RGB32);
    QPainter painter(&broken);
    RenderSamplePage(p, fields, 3, painter, 5.0, &errors);
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.front().contains(QStringLiteral("„Beispiel“ ist keine Zahl")));
}

QTEST_MAIN(TestReportLib)
#include "tst_reportlib.moc"
