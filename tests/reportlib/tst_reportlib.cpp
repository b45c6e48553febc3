// SPDX-License-Identifier: GPL-3.0-or-later
// The report library without a window, as a command line uses it:
// expressions, project files, pagination by the -998 rule, the preview PDF,
// a run stopped by a field, the component's set-up and seams, and the
// sample page of a designer. It runs under a QGuiApplication.
#include "reportlib/expression.h"
#include "reportlib/listproject.h"
#include "reportlib/listrender.h"
#include "reportlib/listrun.h"
#include "reportlib/pagelist.h"
#include "reportlib/reportlib.h"
#include "reportlib/reportwindows.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/reportwalk.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace reportlib;
using namespace testsupport;

namespace {

// Field values for an expression; unknown names are not fields.
class MapContext : public TEvalContext {
public:
    // Texts as a table would show them, decimal comma included; reading them as numbers or dates
    // is left to the expression code.
    QHash<QString, QString> fields;
    // The row "literal text joins" relies on these two numbers: it expects "Seite 2 von 5".
    int pageNumber = 2, pageTotal = 5;
    bool field(const QString &name, QString &value) const override
    {
        // Presence decides, not content: a field that holds an empty text, such as "Leer", is
        // still found, while a name not in the hash makes evaluation report an unknown field.
        if (!fields.contains(name))
            return false;
        value = fields.value(name);
        return true;
    }
    int page() const override { return pageNumber; }
    int pages() const override { return pageTotal; }
    // The same number for whichever aggregate is asked for. As it differs from the field value
    // 12,5, a result of 42 shows that sums come from the context and not from the current field
    // text.
    TValue aggregate(int) const override { return TValue::fromNumber(42); }
};

// Keeps what the library would show.
class TCapturingWindows : public TReportWindows {
public:
    // Keeps references, not copies, so both lists must outlive this object for as long as the
    // library can call it.
    TCapturingWindows(QStringList &errors, QStringList &notices) : m_errors(errors), m_notices(notices) {}
    void showError(QWidget *, const QString &text) override { m_errors.append(text); }
    void showNotice(QWidget *, const QString &text) override { m_notices.append(text); }

private:
    QStringList &m_errors;
    QStringList &m_notices;
};

} // namespace

// Each test function and each data row gets a fresh component from init(), while the regional
// settings, the fixed clock and the capturing windows are set once for the whole run. Tests drive
// the library through m_lib or its free functions and then look at m_errors and m_notices for what
// a user would have been shown.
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
    void longTextLaysOutInLinearTime();
    void fieldTextThatIsNoNumberStopsTheRun();
    void componentSetUpAndSeams();
    void samplePageForDesigner();

private:
    // Shared by the project file tests, which therefore use different file names. Tests that count
    // files or print make a directory of their own.
    QTemporaryDir m_dir;
    // Filled by TCapturingWindows through references and emptied by init(), so the counts checked
    // in a test are those of the current row alone.
    QStringList m_errors, m_notices;
    std::unique_ptr<TReportLib> m_lib;
};

// Expected texts throughout depend on this set-up: German settings give the decimal comma and the
// dotted dates, and the fixed clock gives the Today() of 15.06.2026.
void TestReportLib::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Checked first because line breaks and the font names in the preview PDF depend on these
    // fonts; without them later tests would fail with far less telling messages.
    QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Liberation Sans")),
             "the Liberation fonts are missing (package fonts-liberation2)");
    SetRegionalSettings(testsupport::german());
    testsupport::fixClock();
    SetReportWindows(std::make_shared<TCapturingWindows>(m_errors, m_notices));
}

void TestReportLib::cleanupTestCase()
{
    // The installed windows refer to members of this object, so they are taken out before it is
    // destroyed at the end of main().
    SetReportWindows({});
}

void TestReportLib::init()
{
    m_errors.clear();
    m_notices.clear();
    // Field definitions are static and shared between components, so those of the previous test
    // would otherwise still be there.
    TReportLib::ClearDefinedFields();
    m_lib = ListLib();
}

void TestReportLib::cleanup()
{
    // Qt Test calls this after a failed check too, so a component in the middle of a print run
    // does not live on into the next test.
    m_lib.reset();
}

// The field values behind these rows stand in expressionValues(). Numbers inside an expression use
// a point, as in -0.004, while field texts and results use the German comma.
void TestReportLib::expressionValues_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field as text") << "Betrag" << "12,5";
    QTest::newRow("field with blank in brackets") << "[Mit Blank]" << "x y";
    QTest::newRow("field read as number") << "Betrag * 2" << "25";
    // 2 * 3 is 6 and (4 - 1) / 2 is 1.5, so 1 + 6 - 1.5 gives 5,5.
    QTest::newRow("precedence and parentheses") << "1 + 2 * 3 - (4 - 1) / 2" << "5,5";
    QTest::newRow("literal text joins") << "\"Seite \" + Page() + \" von \" + Pages()" << "Seite 2 von 5";
    QTest::newRow("quote inside text") << "\"a\"\"b\"" << "a\"b";
    // With a field text on both sides, + joins: "7" and "12,5" become "712,5". One real number
    // among the operands turns it into addition, as the next row shows with 12,5 + 1.
    QTest::newRow("two field texts join") << "Nr + Betrag" << "712,5";
    QTest::newRow("field plus number adds") << "Betrag + 1" << "13,5";
    QTest::newRow("unary minus") << "-Betrag" << "-12,5";
    // 12,5 is above 9 only as a number; compared as texts, "12,5" would come before "9" and the
    // result would be "klein".
    QTest::newRow("comparison numbers") << "IF(Betrag > 9, \"groß\", \"klein\")" << "groß";
    QTest::newRow("comparison texts") << "IF(Gebucht = \"Ja\", 1, 0)" << "1";
    QTest::newRow("dates compare as dates") << "IF(Datum < \"01.01.2025\", \"alt\", \"neu\")" << "neu";
    // The pattern is written with comma for grouping and point for decimals whatever the regional
    // settings; the output then has the German marks. The third decimal of 1234567,891 is rounded
    // away.
    QTest::newRow("format number grouped") << "FORMAT(Gross, \"#,##0.00\")" << "1.234.567,89";
    QTest::newRow("format number with text") << "FORMAT(Betrag, \"0.00 EUR\")" << "12,50 EUR";
    // The value rounds to zero, and the minus sign must go with it: "0,00", not "-0,00".
    QTest::newRow("format negative rounds") << "FORMAT(-0.004, \"0.00\")" << "0,00";
    QTest::newRow("format date") << "FORMAT(Datum, \"yyyy-mm-dd\")" << "2026-03-05";
    // An empty field stays empty under a number format instead of turning into "0,00" or an error.
    QTest::newRow("format empty field") << "FORMAT(Leer, \"0.00\")" << "";
    QTest::newRow("today") << "Today()" << "15.06.2026";
    // From 05.03.2026 to 15.06.2026: 26 days left in March, 30 in April, 31 in May and 15 in June
    // make 102.
    QTest::newRow("date arithmetic") << "Today() - Date(Datum)" << "102";
    QTest::newRow("function names any case") << "if(1 = 1, TEXT(3), 4)" << "3";
    QTest::newRow("aggregate from context") << "Sum(Betrag) + 0" << "42";
    // An empty expression is valid: it parses and evaluates to an empty text.
    QTest::newRow("empty expression") << "" << "";
}

// Takes each expression the full way: parse, evaluate against the fields below, then display(),
// which turns the typed value into the text that is compared.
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

// "parses" tells in which phase the error comes: false for parse(), true for evaluate() after a
// successful parse. "position" counts characters from 1, and "says" is only a part of the message.
void TestReportLib::expressionErrors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("says");
    // The expression has six characters, so position 7 is the place just past its end where the
    // parenthesis is expected.
    QTest::newRow("unclosed parenthesis") << "(1 + 2" << false << 7 << "„)“ erwartet";
    QTest::newRow("unknown function") << "1 + Foo(2)" << false << 5 << "unbekannte Funktion „Foo“";
    // An unclosed text is reported at its opening quote, not at the end where the closing one was
    // missed.
    QTest::newRow("unclosed text") << "\"abc" << false << 1 << "nicht abgeschlossen";
    QTest::newRow("wrong arity") << "IF(1, 2)" << false << 1 << "IF erwartet 3";
    QTest::newRow("nested aggregate") << "Sum(Sum(Betrag))" << false << 5 << "keine weitere Summenfunktion";
    QTest::newRow("stray character") << "Betrag # 2" << false << 8 << "unerwartetes Zeichen „#“";
    // A value that cannot be used is reported where the operand stands, here 1. Division by zero
    // below is reported at the operator instead, the 8th character.
    QTest::newRow("field text no number") << "Text * 2" << true << 1 << "das Feld „Text“ mit dem Text „zwölf“ ist keine Zahl";
    QTest::newRow("unknown field") << "1 + Nix" << true << 5 << "unbekanntes Feld „Nix“";
    QTest::newRow("division by zero") << "Betrag / 0" << true << 8 << "Division durch Null";
    QTest::newRow("format of a text") << "FORMAT(Text, \"0.00\")" << true << 1 << "„zwölf“ passt nicht zum Format";
    // Of the 300 parentheses the 201st is the one refused, which guards a limit on depth that
    // keeps long input from exhausting the stack.
    QTest::newRow("nested too deep") << QString(300, u'(') + u'1' + QString(300, u')') << false << 201 << "zu tief verschachtelt";
    // Without any parentheses a chain also counts as depth. The n-th plus sign stands at position
    // 4n - 1, so 799 is the 200th of the 250.
    QTest::newRow("chain too long") << QStringLiteral("1") + QStringLiteral(" + 1").repeated(250) << false << 799 << "zu tief verschachtelt";
    QTest::newRow("condition no truth") << "IF(Text, 1, 2)" << true << 4 << "kein Wahrheitswert";
}

// Both phases write to the same error object, so the checks after the branch hold for parse and
// evaluation errors alike.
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
    // evaluate() is called only on an expression that parsed; for the other rows the error of
    // parse() is already what is to be checked.
    if (parses) {
        TValue value;
        QVERIFY(!e.evaluate(context, value, &error));
    }
    QCOMPARE(error.position, position);
    QVERIFY2(error.message.contains(says), qPrintable(error.message));
    // The message quotes the expression in full, even the 1001 characters of the row "chain too
    // long".
    QVERIFY2(error.message.contains(QStringLiteral("„%1“").arg(expression)), qPrintable(error.message));
    QVERIFY2(error.message.contains(QStringLiteral("Position %1").arg(position)), qPrintable(error.message));
}

// Changes settings in several parts of a project, saves, loads and compares the whole with ==. A
// new project property has to take part in writing, reading and the comparison, or a loss would
// pass unseen here.
void TestReportLib::projectRoundTrip()
{
    TListProject p = TListProject::DefaultFor({QStringLiteral("Nr"), QStringLiteral("Mit Blank")});
    QCOMPARE(p.columns.size(), 2);
    // A name with a blank is put in brackets, since the expression language would not read it as
    // one field otherwise.
    QCOMPARE(p.columns.at(1).expression, QStringLiteral("[Mit Blank]"));
    p.page.paper = QStringLiteral("A5");
    p.page.orientation = TOrientation::Landscape;
    p.page.marginLeftMm = 7.5;
    p.printer = {QStringLiteral("Büro"), QStringLiteral("Fach 2"), TDuplex::LongSide, 3};
    p.columns[0].align = TAlign::Right;
    p.columns[0].format = QStringLiteral("0.00");
    p.columns[0].wrap = true;
    p.columns[0].font = {QStringLiteral("Times New Roman"), 8, true, true, true};
    // Band texts are expressions, so fixed wording carries its own quotes inside the string.
    p.title.texts.append(TBandText{QStringLiteral("\"Scheckliste\""), 0, 0, 100, 0, TAlign::Center, {}, false, {}});
    p.summary.heightMm = 12;
    p.alternateShading = true;
    p.shadingColor = QColor(0x12, 0x34, 0x56);
    p.gridLines = true;
    // A list emptied on purpose must come back empty and not be filled up with default texts.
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
    // The version is written even when the rest is default, because a file without one is refused
    // as damaged.
    QCOMPARE(json.value(QStringLiteral("version")).toInt(), ProjectFormatVersion);
    QVERIFY(!json.contains(QStringLiteral("printer")));
    QVERIFY(!json.contains(QStringLiteral("page")));
    QVERIFY(ParseListProject(SerializeListProject(TListProject::DefaultFor({})), path).project
            == TListProject::DefaultFor({}));

    // Names are matched without regard to case.
    QCOMPARE(LoadListProject(m_dir.filePath(QStringLiteral("ROUND.LST"))).status, TLoadStatus::Loaded);
    // A missing project is the default layout with every field as a column.
    const TLoadResult missing = LoadListProject(m_dir.filePath(QStringLiteral("fehlt.lst")), {QStringLiteral("A"), QStringLiteral("B")});
    // A status apart from Damaged: a missing file still gives a project to print with, which
    // defaultLayoutPreviewPdf() relies on.
    QCOMPARE(missing.status, TLoadStatus::Missing);
    QCOMPARE(missing.project.columns.size(), 2);
}

// Keys the library does not know are placed at three levels here, in the file, in the page and in
// a column, and have to survive a load and save at each of them.
void TestReportLib::projectUnknownKeysAndMigration()
{
    const QString path = m_dir.filePath(QStringLiteral("unknown.lst"));
    testsupport::writeFile(path, R"({"format": "Talvero-Listenprojekt", "version": 2, "zukunft": {"a": 1},
        "page": {"paper": "A4", "wasserzeichen": "ENTWURF"},
        "columns": [{"title": "Nr", "expression": "Nr", "farbe": "rot"}]})");
    TLoadResult loaded = LoadListProject(path);
    QCOMPARE(loaded.status, TLoadStatus::Loaded);
    // A known value is changed in between, so the saved file must combine the new width with the
    // kept unknown keys of the same column.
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
    // fileVersion keeps the number found in the file although the project itself has been brought
    // to the current form.
    QCOMPARE(old.fileVersion, 1);
    QCOMPARE(old.project.columns.at(0).expression, QStringLiteral("Verwendungszweck"));
    QCOMPARE(old.project.columns.at(1).expression, QStringLiteral("[Mit Blank]"));
    QCOMPARE(old.project.pageFooter.heightMm, 14.0);
    // A migrated key counts as known. If it stayed among the unknown ones, the next save would
    // write it out again beside the new footer height.
    QVERIFY(!old.project.unknown.contains(QStringLiteral("footerReserve")));
}

// Each row is refused for a different reason, and "why" is the part of the message that tells them
// apart.
void TestReportLib::damagedProjects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    QTest::newRow("not json") << QByteArray("{\"format\": \"Talvero-Listenprojekt\", ") << "kein gültiges JSON";
    QTest::newRow("someone else's json") << QByteArray("{\"version\": 2}") << "keine Talvero-Projektdatei";
    QTest::newRow("no version") << QByteArray(R"({"format": "Talvero-Listenprojekt"})") << "Formatversion fehlt";
    QTest::newRow("newer version") << QByteArray(R"({"format": "Talvero-Listenprojekt", "version": 9})") << "Formatversion 9 ist neuer";
    QTest::newRow("wrong type") << QByteArray(R"({"format": "Talvero-Listenprojekt", "version": 2, "columns": {}})") << "columns ist keine Liste";
    // The message gives the path to the value, with the list index counted from 0.
    QTest::newRow("negative width") << QByteArray(R"({"format": "Talvero-Listenprojekt", "version": 2, "columns": [{"width": -3}]})") << "columns[0].width";
    QTest::newRow("unknown paper") << QByteArray(R"({"format": "Talvero-Listenprojekt", "version": 2, "page": {"paper": "Serviette"}})") << "kein bekanntes Papierformat";
    QByteArray columns = R"({"format": "Talvero-Listenprojekt", "version": 2, "columns": [)";
    // Every column is valid by itself, 1 mm wide; it is the count of 20000 that has to be refused.
    for (int i = 0; i < 20000; ++i)
        columns += i ? R"(, {"width": 1})" : R"({"width": 1})";
    QTest::newRow("more columns than any paper holds") << columns + "]}" << "20000 Spalten";
}

void TestReportLib::damagedProjects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    // A directory for each row, so that the number of files in it shows whether a call left
    // something beside the project.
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
    // One message from StartPrint() and one from SetupPrinter(): each refusal is shown once.
    QCOMPARE(m_errors.size(), 2);
    QVERIFY(m_errors.at(1).contains(path));
    QCOMPARE(testsupport::readFile(path), bytes);
    // Still a single file: refusing alone makes no copy. That happens only when a save is about to
    // replace the damaged content.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // A save over it keeps it beside itself first.
    QVERIFY(SaveListProject(TListProject::DefaultFor({QStringLiteral("Nr")}), path));
    const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("SCHECK.lst.defekt-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    // The old file keeps its full name and gets a suffix of digit groups, for example
    // SCHECK.lst.defekt-2026-06-15-101500. The pattern is anchored at both ends, so nothing may
    // follow.
    QVERIFY(QRegularExpression(QStringLiteral("^SCHECK\\.lst\\.defekt-\\d{4}-\\d\\d-\\d\\d-\\d{6}$")).match(kept.front()).hasMatch());
    QCOMPARE(testsupport::readFile(dir.filePath(kept.front())), bytes);
    QCOMPARE(LoadListProject(path).status, TLoadStatus::Loaded);
}

// The grid page is 100 mm high and its lines are 10 mm each from 10 mm down. A footer of 20 mm
// leaves 60 mm, six lines; one of 30 mm leaves 50 mm, five lines. "breaks" is how often the caller
// is told to start a new page.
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
    // No records still make one page, with no lines on it.
    QTest::newRow("empty report") << 0 << 20.0 << true << QList<int>{0} << 0;
    // Same pages as "one line over", but the caller hears of no break because the library turns
    // the page by itself.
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
    // Set before RunList(), which does the whole run from start to end and would otherwise use the
    // component's own setting.
    m_lib->SetJobOption(m_lib->hJob(), JobOptionSupportPageBreak, callerBreaks ? 1 : 0);
    const QList<Record> list = Records(records);
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPreview, list);
    QCOMPARE(w.start, ResultOk);
    QCOMPARE(w.last, ResultOk);
    QCOMPARE(w.end, ResultOk);
    // A record that meets a page break counts once: 7 records with one break are still 7 sent.
    QCOMPARE(w.sent, records);
    QCOMPARE(w.breaks, breaks);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));

    TPageList pages;
    QString error;
    QVERIFY2(pages.readFile(TReportLib::PreviewPagesPath(project, dir.path()), &error), qPrintable(error));
    QCOMPARE(pages.pageCount(), linesPerPage.size());
    const QList<QStringList> texts = PageTexts(pages);
    // In millimetres from the top edge: page height less the 10 mm margin less the footer, so 70
    // for a footer of 20 and 60 for one of 30.
    const double bodyBottom = 100 - 10 - footer;
    // next and total run on across the pages, which is what checks order and carry; pageSum starts
    // again on each page.
    int next = 0;
    double total = 0;
    for (int page = 0; page < pages.pageCount(); ++page) {
        // Each record once, in order, on the page it fits.
        QStringList numbers;
        double pageSum = 0;
        // Taken before this page's amounts are added: the carried sum is that of the pages before,
        // so 0 on the first.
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
        // next already stands behind this page's last line, so with 7 records the first page shows
        // the total of 6 and the second that of 7.
        QVERIFY2(t.contains(QStringLiteral("Gesamt %1 in %2").arg(Money(total)).arg(next)), qPrintable(t.join(u'|')));
        // No line reaches into the footer's reserve.
        for (const TPageItem &item : pages.pages[static_cast<size_t>(page)]) {
            // Only record lines are measured, since the footer's own texts belong below this
            // limit. Baseline plus descent is the lowest point of the letters, and the small
            // allowance takes up rounding.
            if (item.kind == TPageItem::Text && pages.text(item).startsWith(u"Eintrag"))
                QVERIFY(item.y + pages.metrics(item.font).descent() <= bodyBottom + 1e-3);
        }
    }
    // Together with the count per page this shows that no record was left over.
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
    // The directory is given with a trailing slash here and without one below; both must lead to
    // the same preview file.
    const Walk w = RunList(*m_lib, project, dir.path() + u'/', PrintToPreview, list);
    QCOMPARE(w.end, ResultOk);
    // Printing with the default layout must not create the project file as a side effect.
    QVERIFY(!QFileInfo::exists(project));
    const QString pdf = TReportLib::PreviewPdfPath(project, dir.path());
    // The amounts appear as the fields hold them, "750" and "19,9", because a default column has
    // no format.
    VerifyInOrder(PdfText(pdf), {QStringLiteral("Nr"), QStringLiteral("Text"), QStringLiteral("Betrag"),
                                 QStringLiteral("101"), QStringLiteral("Miete Januar"), QStringLiteral("750"),
                                 QStringLiteral("102"), QStringLiteral("Strom Ärger €"), QStringLiteral("61,25"),
                                 QStringLiteral("103"), QStringLiteral("Zeitung"), QStringLiteral("19,9"),
                                 QStringLiteral("Seite 1 von 1")});

    // Every font is embedded, and Arial is drawn with Liberation Sans.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    // pdffonts is an external program; if it is not installed, the check fails here and not in the
    // parsing below.
    QVERIFY(fonts.waitForFinished(10000));
    const QStringList lines = QString::fromLocal8Bit(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, "pdffonts lists no font");
    // The first two lines are the headings and the rule beneath them.
    for (const QString &line : lines.mid(2)) {
        const QStringList cells = line.split(u' ', Qt::SkipEmptyParts);
        // Counted from the end because the font type may contain blanks. A line closes with
        // embedded, subset, unicode and the two numbers of the object, so the fifth cell from the
        // end tells whether the font is embedded.
        QVERIFY2(cells.size() >= 6 && cells.at(cells.size() - 5) == u"yes", qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("Liberation")), qPrintable(line));
    }
}

// Two kinds of replacement in one file: a family nobody has falls back to Liberation Sans, while
// Times New Roman gets its counterpart with serifs. The run must succeed without the named fonts.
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
    // The blank after the name ends the column, so a variant such as LiberationSans-Bold does not
    // satisfy the check.
    QVERIFY2(listed.contains(QStringLiteral("LiberationSans ")), qPrintable(listed));
}

void TestReportLib::longTextLaysOutInLinearTime()
{
    // A wrapped text of 200,000 characters in words of varying length, a
    // word longer than the box, and paragraphs: breaking it measures each
    // character a few times, not once per line it ends up on.
    QString text;
    // Word lengths go from 1 to 11 and start over, so line ends fall at varying places; after
    // every 997th word a new paragraph begins.
    for (int i = 0; text.size() < 200000; ++i) {
        text += QString(1 + i % 11, QChar(u'a' + i % 26));
        text += i % 997 == 0 ? u'\n' : u' ';
    }
    // A single word of 20000 characters without a blank has to be broken inside the word.
    text += QString(20000, u'x');
    TListProject p = GridProject(20);
    // Otherwise the column titles would be among the text items that are joined and compared
    // below.
    p.columnHeader.visible = false;
    TBandText t;
    t.expression = QStringLiteral("Text");
    t.widthMm = 60;
    t.wrap = true;
    p.title.texts.append(t);
    // Answers every field name with the long text, so the run needs no records, job or files.
    class TText : public TFieldSource {
    public:
        QString text;
        bool field(const QString &, QString &value) const override { return value = text, true; }
    } source;
    source.text = text;
    TListRun run;
    QString error;
    QVERIFY2(run.prepare(p, source, &error), qPrintable(error));
    // The counter is static and only grows, so the difference is what counts. It is read after
    // prepare() to measure the layout of the page alone.
    const qint64 before = TFontMetricsMm::MeasuredCharacters();
    QVERIFY2(run.newPage(&error), qPrintable(error));
    const qint64 measured = TFontMetricsMm::MeasuredCharacters() - before;
    // About 220,000 characters allow some 880,000 measured ones. Measuring the remaining text anew
    // for each line would go far beyond that.
    QVERIFY2(measured < 4 * text.size(), qPrintable(QString::number(measured)));
    // Every character is on the page, in order, and no line is wider than the box.
    QString joined;
    for (const TPageItem &item : run.pages().pages.front()) {
        if (item.kind != TPageItem::Text)
            continue;
        joined += run.pages().text(item);
        QVERIFY(run.pages().metrics(item.font).width(run.pages().text(item)) <= 60 + 1e-6);
    }
    QString expected = text;
    // Blanks and paragraph ends may be dropped where a line breaks, so they are left out on both
    // sides and only the words are compared.
    expected.remove(u' ').remove(u'\n');
    QCOMPARE(joined.remove(u' '), expected);
}

void TestReportLib::fieldTextThatIsNoNumberStopsTheRun()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("grid.lst"));
    QVERIFY(SaveListProject(GridProject(20), project));
    QList<Record> list = Records(3);
    // The grid layout sums this field, so the second record fails when its text is read as a
    // number.
    list[1].betrag = QStringLiteral("zwölf");
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPreview, list);
    QCOMPARE(w.last, ResultError);
    QCOMPARE(w.sent, 2);  // the failed one is counted, then the walk ends
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.front().contains(QStringLiteral("das Feld „Betrag“ mit dem Text „zwölf“ ist keine Zahl")),
             qPrintable(m_errors.front()));
}

// Covers the static hooks through which a program or a test steps in. They outlive the component,
// so each one is set back to empty within this test; two of them refer to local variables.
void TestReportLib::componentSetUpAndSeams()
{
    // The set-up properties land in the dialog style word.
    QCOMPARE(static_cast<quint16>(m_lib->GetDialogStyle(m_lib->hJob())) & DialogStyleModeMask, 1);
    m_lib->Dialog3DText = TReportLib::Texts_3D;
    m_lib->DialogMode = TReportLib::Mode_1;
    // The properties take effect here: Loaded() carries them into the job's style word. The value
    // has its top bit set, so without the casts to quint16 a signed 16-bit result would compare as
    // negative.
    m_lib->Loaded();
    QCOMPARE(static_cast<quint16>(m_lib->GetDialogStyle(m_lib->hJob())), quint16(0x8002));

    // Field definitions are shared: another component's job sees them.
    TReportLib other(nullptr);
    QVERIFY(other.hJob() >= 0);
    other.DefineField(other.hJob(), QStringLiteral("Nr"), QStringLiteral("1"), FieldText, QString());
    m_lib->DefineField(m_lib->hJob(), QStringLiteral("Nr"), QStringLiteral("2"), FieldText, QString());
    // Defining "Nr" again through another job replaces the first definition instead of adding a
    // second.
    QCOMPARE(TReportLib::DefinedFields().size(), 1);
    QCOMPARE(TReportLib::DefinedFields().front().contents, QStringLiteral("2"));
    // A number that belongs to no open job is answered with a result code.
    QCOMPARE(m_lib->PrintRecord(static_cast<qint16>(m_lib->hJob() + 7)), ResultBadJob);

    // When no language code gives a job, the report error comes once.
    QStringList reported;
    TReportLib::SetOpenJobHook([](qint16) { return qint16(-1); });
    TReportLib::SetReportErrorHook([&](QWidget *, const QString &caption, const QString &text) {
        reported << caption << text;
    });
    {
        // The report comes from the constructor itself. The inner block also destroys this
        // component while the hooks are still in place.
        TReportLib failing(nullptr);
        QVERIFY(failing.hJob() < 0);
    }
    TReportLib::SetOpenJobHook({});
    TReportLib::SetReportErrorHook({});
    // Comparing the whole list proves the single report: a second one would add another caption
    // and text.
    QCOMPARE(reported, (QStringList{QStringLiteral("Report Error"),
                                    QStringLiteral("Can't find the report library's default language file.")}));

    // The designer comes through its hook; without one, a notice.
    QCOMPARE(m_lib->DesignLayout(m_lib->hJob(), nullptr, QStringLiteral("Entwurf"), ProjectList, QStringLiteral("x.lst")),
             ResultError);
    // A missing designer is told as a notice, although the call returns an error.
    QCOMPARE(m_notices.size(), 1);
    QString gotTitle, gotFile;
    TReportLib::SetDesignLayoutHook([&](TReportLib &, qint16, QWidget *, const QString &title, const QString &file) {
        gotTitle = title;
        gotFile = file;
        // Zero from the hook reaches the caller as ResultOk.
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
    // That is a page of 80 by 100 mm, drawn at the scale of 5.0 passed below.
    QImage image(400, 500, QImage::Format_RGB32);  // 5 pixels per millimetre
    // The gray makes an unpainted page visible: the corner is later expected to be white. It is
    // also lighter than the limit for ink, so background left over does not count as text.
    image.fill(Qt::gray);
    QStringList errors;
    {
        // The painter ends with this block, before the pixels are read.
        QPainter painter(&image);
        RenderSamplePage(p, fields, 0, painter, 5.0, &errors);
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // Six lines of 10 mm from 10 mm down: ink in the text column of each,
    // none below the last line above the footer.
    const auto inkIn = [&image](int x0, int y0, int x1, int y1) {
        // Dark means a gray value below 128. The right and lower bounds are not included, so
        // neighbouring areas do not overlap.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    QCOMPARE(image.pixel(2, 2), QColor(Qt::white).rgb());
    for (int line = 0; line < 6; ++line)
        QVERIFY2(inkIn(75, 50 + line * 50, 275, 100 + line * 50), qPrintable(QString::number(line)));
    // Starts just below the end of the sixth line and covers the place a seventh would take.
    QVERIFY(!inkIn(0, 351, 400, 349 + 50));

    // The sample value "Beispiel" cannot be multiplied, which makes the column fail while the page
    // is drawn.
    p.columns[2].expression = QStringLiteral("Betrag * Text");
    QImage broken(400, 500, QImage::Format_RGB32);
    QPainter painter(&broken);
    RenderSamplePage(p, fields, 3, painter, 5.0, &errors);
    // The list was empty after the first page, so this entry comes from the second call: a failing
    // expression is reported through the list.
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.front().contains(QStringLiteral("„Beispiel“ ist keine Zahl")));
}

int main(int argc, char **argv)
{
    // No widgets: the library runs as a command line runs it.
    QGuiApplication app(argc, argv);
    // Created after the application, which fonts and images need, and so destroyed before it.
    TestReportLib test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportlib.moc"
