// SPDX-License-Identifier: GPL-3.0-or-later
// The list designer driven through its widgets: the column list, the
// editors, undo and redo, saving, the close question, damaged files, the
// page view; and the designer's rules for formats, widths and sums.
#include "reportui/designer.h"
#include "reportui/designer_model.h"
#include "reportui/designer_preview.h"
#include "reportui/designer_widgets.h"
#include "reportlib/expression.h"
#include "reportlib/listproject.h"
#include "reportlib/listrun.h"
#include "reportlib/reportlib.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/windows.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <functional>
#include <memory>

using namespace reportlib;

namespace {

// The fields as the register defines them for a check being typed: the
// amount and the booking date are still empty.
QList<TReportField> CheckFields()
{
    // The order counts. The default layout makes one column per field in this order, so the tests
    // address columns by position: 0 is Schecknummer, 2 Verwendungszweck, 4 Betrag, 6 Buchdatum. A
    // field put in or moved here shifts those numbers throughout the tests.
    return {{QStringLiteral("Schecknummer"), QStringLiteral("4711")},
            {QStringLiteral("Ausstelldatum"), QStringLiteral("03.12.2026")},
            {QStringLiteral("Verwendungszweck"), QStringLiteral("Miete")},
            {QStringLiteral("Gebucht"), QStringLiteral("Nein")},
            {QStringLiteral("Betrag"), QString()},
            {QStringLiteral("Scheckart"), QStringLiteral("Privat")},
            {QStringLiteral("Buchdatum"), QString()}};
}

// A default column's expression is the bare field name, so this list shows at once which fields
// stand in the columns and in what order.
QStringList Expressions(const TListProject &project)
{
    QStringList result;
    for (const TListColumn &column : project.columns)
        result.append(column.expression);
    return result;
}

// Looks through the whole widget tree below parent. The object names are a contract between the
// designer's widgets and these tests: renaming a widget there makes this return null, with a
// warning that tells which name was asked for.
template <typename T> T *Child(QWidget &parent, const QString &name)
{
    T *child = parent.findChild<T *>(name);
    if (!child)
        qWarning("no child %s", qPrintable(name));
    return child;
}

// Takes a copy because remove() changes the string in place. "&Ja" and "Ja" compare equal
// afterwards.
QString PlainText(QString text)
{
    return text.remove(u'&');
}

// Answers the next message box that has a button captioned button (access
// key marks ignored) by pressing it once the box is active, and keeps its
// text. Several answers can wait at once, each for its own box; each is kept
// until the call that shows its box returns (see testsupport::WhenActive).
[[nodiscard]] testsupport::WhenActive AnswerNextBox(const QString &button, QString *text = nullptr,
                                                    testsupport::Where at = testsupport::Where::current())
{
    // Gives null while the active modal widget is no message box, or is one without this button.
    // That is how two waiting answers stay apart: the one for "OK" does not take a question that
    // offers Ja, Nein and Abbrechen. The caption is captured by value because the lambda outlives
    // this call.
    auto find = [button]() -> QWidget * {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box)
            for (QAbstractButton *b : box->buttons())
                if (PlainText(b->text()) == button)
                    return box;
        return nullptr;
    };
    // The text is stored before the click, as the click ends the box. A caller that sees its
    // string filled therefore knows the box was found, but not yet that what follows the answer is
    // done. The string behind text has to live as long as the returned object.
    auto press = [button, text](QWidget *window) {
        auto *box = static_cast<QMessageBox *>(window);
        if (text)
            *text = box->text();
        for (QAbstractButton *b : box->buttons())
            if (PlainText(b->text()) == button)
                return b->click();
    };
    return testsupport::WhenActive(find, press, QStringLiteral("message box with the button \"%1\"").arg(button), at);
}

// Runs drive on the next modal window of type T once it is shown and
// active; kept until the call that shows the window returns.
template <typename T>
[[nodiscard]] testsupport::WhenActive WhenModal(std::function<void(T *)> drive,
                                                testsupport::Where at = testsupport::Where::current())
{
    // The static cast relies on modalOfType<T>() picking windows of type T. The function object is
    // moved into the closure, but what it captures by reference stays with the caller and must
    // outlive the modal window.
    return testsupport::WhenActive(
        testsupport::modalOfType<T>(), [drive = std::move(drive)](QWidget *window) { drive(static_cast<T *>(window)); },
        QStringLiteral("modal %1").arg(QString::fromLatin1(T::staticMetaObject.className())), at);
}

// Returns an empty text for a file that does not load or has no page, and leaves pageSize
// untouched then. The size is that of the first page, in points.
QString PdfText(const QString &path, QSizeF *pageSize = nullptr)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    if (pageSize)
        *pageSize = document.pagePointSize(0);
    QString text;
    // The line break after a page keeps its last word from running into the first word of the
    // next, which could make up a text that stands on neither.
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.getAllText(page).text() + u'\n';
    return text;
}

// The page view's drawing as a one-page PDF, and the text on it.
QString PreviewText(const TDesignerPreview &preview, const TListProject &project, const QString &path)
{
    {
        // The block ends the painter first and then the writer, so the PDF is complete on disk
        // before PdfText opens it. Without the block the file would be read while still being
        // written.
        QPdfWriter writer(path);
        // 254 dots per inch divided by 25.4 mm per inch gives 10 dots per millimetre, the same
        // scale as the 10.0 handed to renderPage. The two numbers have to change together.
        writer.setResolution(254);  // 10 dots per millimetre
        writer.setPageSize(QPageSize(QSizeF(project.pageWidthMm(), project.pageHeightMm()), QPageSize::Millimeter));
        // Without margins the painter's origin is the corner of the sheet; with them the drawing
        // would be shifted by the margins.
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        preview.renderPage(painter, 10.0);
    }
    return PdfText(path);
}

// Positions of the texts in haystack, in the order given; -1 for one not found.
QList<qsizetype> Positions(const QString &haystack, const QStringList &texts)
{
    // Each search starts at the beginning of haystack, not behind the previous hit. A text that
    // also occurs further up reports that earlier place, so callers cut haystack down where this
    // matters.
    QList<qsizetype> result;
    for (const QString &text : texts)
        result.append(haystack.indexOf(text));
    return result;
}

// Strictly ascending, and a text not found (-1) fails wherever it stands: {0, 6, 15} passes, {0,
// 15, 6} fails at the third entry and {-1, 4} at the first. An empty list passes.
bool Ascending(const QList<qsizetype> &positions)
{
    for (qsizetype i = 0; i < positions.size(); ++i)
        if (positions.at(i) < 0 || (i > 0 && positions.at(i) <= positions.at(i - 1)))
            return false;
    return true;
}

// Looks at the menu's own entries, not into submenus; an entry one level down takes a second call
// on the submenu. Returns null if no caption matches.
QAction *ActionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (PlainText(action->text()) == text)
            return action;
    return nullptr;
}

// One kind of change, made through the designer's widgets.
struct TChange {
    // Serves as the row name of undoRedoRestoresProject, and saveAndReopen picks out one change by
    // comparing it.
    const char *name;
    // Has to alter a freshly loaded default project and leave exactly one undo step, which
    // undoRedoRestoresProject checks. It must also work after the entries before it, since
    // saveAndReopen runs them one after another on the same designer.
    std::function<void(TListDesigner &)> make;
};

// Built on the first call and kept, so references into the list stay good. The order is part of
// the contract: several tests use entry 0 as their plain change, and saveAndReopen depends on
// which columns the earlier entries have left where.
const QList<TChange> &Changes()
{
    static const QList<TChange> changes = {
        {"remove column", [](TListDesigner &d) {
             d.selectColumn(1);
             Child<QPushButton>(d, QStringLiteral("entfernen"))->click();
         }},
        {"move column by button", [](TListDesigner &d) {
             d.selectColumn(0);
             Child<QToolButton>(d, QStringLiteral("nachHinten"))->click();
         }},
        {"add field column", [](TListDesigner &d) {
             d.selectColumn(0);
             // The default layout already has a Betrag column. The menu offers the field all the
             // same, and a field may stand in two columns.
             ActionNamed(d.findChild<QMenu *>(QStringLiteral("spalteHinzufuegenMenu")), QStringLiteral("Betrag"))->trigger();
         }},
        {"column title typed", [](TListDesigner &d) {
             d.selectColumn(2);
             QLineEdit *title = Child<QLineEdit>(d, QStringLiteral("spaltenTitel"));
             title->selectAll();
             // Five key presses, five changes of the text. They have to merge into one undo step,
             // or the count of 1 in undoRedoRestoresProject fails.
             QTest::keyClicks(title, QStringLiteral("Zweck"));
         }},
        {"column width", [](TListDesigner &d) {
             d.selectColumn(0);
             // The value must differ from the width the column already has: a spin box set to its
             // current value emits no change signal, so there would be no step to undo. The same
             // holds for the other values set in this list.
             Child<QDoubleSpinBox>(d, QStringLiteral("spaltenBreite"))->setValue(41.5);
         }},
        {"column alignment", [](TListDesigner &d) {
             d.selectColumn(0);
             Child<QComboBox>(d, QStringLiteral("spaltenAusrichtung"))->setCurrentIndex(2);
         }},
        {"column format", [](TListDesigner &d) {
             d.selectColumn(4);
             // The entries of the format box stand in the order of TFormatKind, so the enum value
             // serves as the index. Reordering one without the other breaks this and the checks
             // that read the index back.
             Child<QComboBox>(d, QStringLiteral("format"))->setCurrentIndex(int(TFormatKind::Amount));
         }},
        {"column wrap", [](TListDesigner &d) {
             d.selectColumn(2);
             // click() toggles, so this makes a change whatever the box showed before, where
             // setting a fixed state might make none.
             Child<QCheckBox>(d, QStringLiteral("spaltenUmbruch"))->click();
         }},
        {"column font bold", [](TListDesigner &d) {
             d.selectColumn(0);
             Child<QToolButton>(d, QStringLiteral("spaltenSchrift_bold"))->click();
         }},
        {"landscape", [](TListDesigner &d) {
             d.selectSection(TListDesigner::Page);
             // Index 1 is landscape; printerSetupIsOneStep checks that pairing from the other
             // side.
             Child<QComboBox>(d, QStringLiteral("ausrichtung"))->setCurrentIndex(1);
         }},
        {"margin", [](TListDesigner &d) {
             d.selectSection(TListDesigner::Page);
             Child<QDoubleSpinBox>(d, QStringLiteral("randLinks"))->setValue(25);
         }},
        {"band text added", [](TListDesigner &d) {
             d.selectSection(TListDesigner::Title);
             Child<QPushButton>(d, QStringLiteral("textHinzufuegen"))->click();
         }},
        {"band height", [](TListDesigner &d) {
             d.selectSection(TListDesigner::PageHeader);
             Child<QDoubleSpinBox>(d, QStringLiteral("bereichHoehe"))->setValue(12);
         }},
        {"band line", [](TListDesigner &d) {
             d.selectSection(TListDesigner::PageFooter);
             Child<QCheckBox>(d, QStringLiteral("bereichLinie"))->click();
         }},
        {"shading", [](TListDesigner &d) {
             d.selectSection(TListDesigner::Detail);
             Child<QCheckBox>(d, QStringLiteral("schattierung"))->click();
         }},
        {"header font size", [](TListDesigner &d) {
             d.selectSection(TListDesigner::ColumnHeader);
             Child<QDoubleSpinBox>(d, QStringLiteral("kopfSchrift_size"))->setValue(12);
         }},
        {"fit to page width", [](TListDesigner &d) {
             // Works on the whole list, so no column or section is selected first.
             Child<QPushButton>(d, QStringLiteral("anpassen"))->click();
         }},
        {"sum of a column", [](TListDesigner &d) {
             d.selectSection(TListDesigner::Summary);
             // The sum arrives as a text in the summary band whose expression contains
             // Sum(Betrag); landscapeListWithSumPrintsAsDesigned looks for it by that.
             ActionNamed(Child<QPushButton>(d, QStringLiteral("summe"))->menu(), QStringLiteral("Summe von Betrag"))->trigger();
         }},
    };
    return changes;
}

} // namespace

// Each test builds its own designer on a project path in a fresh directory, drives it through
// named widgets, and compares the project value or the file before and after. The tests share no
// project, so they can run alone or in any order.
class tst_Designer : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once at the start, and init and cleanup around each test function
    // and each data row. A slot ending in _data fills the rows for the test of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void columnsAddRemoveReorder();
    void undoRedoRestoresProject_data();
    void undoRedoRestoresProject();
    void undoRedoByKeyboardInTextField();
    void saveAndReopen();
    void printerSetupIsOneStep();
    void expressionErrorShownAndNotTaken();
    void closeQuestion_data();
    void closeQuestion();
    void failedSaveKeepsWindowAndChanges();
    void damagedFileUntouched();
    void damagedFileDeclined();
    void previewShowsFieldValuesInColumnOrder();
    void columnEdgeDragChangesWidth();
    void landscapeListWithSumPrintsAsDesigned();
    void addedColumnFitsTheList();
    void tooWideColumnsMarkedAndFittedInOneStep();

    void formatKinds_data();
    void formatKinds();
    void fitToPageWidth();

private:
    // There is no file at this path until a test writes or saves one, and LoadProject then starts
    // from the default layout. The path changes with each init.
    QString projectPath() const { return m_dir->filePath(QStringLiteral("SCHECK.lst")); }
    // Held by pointer so that init can put a new directory in its place; the old one is deleted
    // with its contents at that moment.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testsupport::ModalWatchdog> m_watchdog;
};

void tst_Designer::initTestCase()
{
    // The expected texts are German: "1.234,56", "3. Dezember 2026" and the decimal comma in the
    // width hint. The settings have to be in place before the first designer or print run formats
    // a value.
    SetRegionalSettings(testsupport::german());
    testsupport::fixClock();
}

void tst_Designer::init()
{
    // A new directory for each test and data row, so a project saved by one row of closeQuestion
    // is not found by the next, which checks whether the file exists.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A modal window left open is closed, and the test fails instead of
    // hanging.
    m_watchdog = std::make_unique<testsupport::ModalWatchdog>();
}

void tst_Designer::cleanup()
{
    // Ends the watch with the test it belongs to. The directory stays until the next init replaces
    // it.
    m_watchdog.reset();
}

void tst_Designer::columnsAddRemoveReorder()
{
    TListDesigner designer(nullptr, QStringLiteral("Schecklisten entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());
    QCOMPARE(designer.windowTitle(), QStringLiteral("Schecklisten entwurf"));
    const QStringList all = {QStringLiteral("Schecknummer"), QStringLiteral("Ausstelldatum"), QStringLiteral("Verwendungszweck"),
                             QStringLiteral("Gebucht"), QStringLiteral("Betrag"), QStringLiteral("Scheckart"),
                             QStringLiteral("Buchdatum")};
    QCOMPARE(Expressions(designer.project()), all);  // a missing file: the default layout
    // The default layout that stands in for a missing file does not count as a change, so closing
    // right away asks nothing.
    QVERIFY(!designer.isModified());

    auto *list = Child<QListWidget>(designer, QStringLiteral("spalten"));
    list->setCurrentRow(0);
    Child<QPushButton>(designer, QStringLiteral("entfernen"))->click();
    QCOMPARE(Expressions(designer.project()).constFirst(), QStringLiteral("Ausstelldatum"));
    QCOMPARE(list->count(), 6);

    // Added after the selected column, with the defaults of its kind.
    list->setCurrentRow(1);
    ActionNamed(designer.findChild<QMenu *>(QStringLiteral("spalteHinzufuegenMenu")), QStringLiteral("Schecknummer"))->trigger();
    // After the removal the list began Ausstelldatum, Verwendungszweck, Gebucht. Row 1 was
    // selected, so the field lands at index 2, is selected there, and is right-aligned because a
    // check number is a number.
    QCOMPARE(Expressions(designer.project()).mid(0, 3),
             QStringList({QStringLiteral("Ausstelldatum"), QStringLiteral("Verwendungszweck"), QStringLiteral("Schecknummer")}));
    QCOMPARE(designer.project().columns.at(2).align, TAlign::Right);
    QCOMPARE(designer.currentColumn(), 2);

    // An expression column starts empty and takes the focus to its expression.
    ActionNamed(designer.findChild<QMenu *>(QStringLiteral("spalteHinzufuegenMenu")), QStringLiteral("Ausdruck..."))->trigger();
    // Six columns were left after the removal, one field and one expression column came on top:
    // eight. The new one follows the selected column 2 and so stands at index 3.
    QCOMPARE(designer.project().columns.size(), 8);
    QCOMPARE(designer.project().columns.at(3).title, QStringLiteral("Neue Spalte"));
    Child<QPushButton>(designer, QStringLiteral("entfernen"))->click();
    QCOMPARE(designer.currentColumn(), 3);  // the column that took its place

    // Buttons move the selected column and the selection goes with it.
    list->setCurrentRow(2);
    Child<QToolButton>(designer, QStringLiteral("nachVorn"))->click();
    QCOMPARE(Expressions(designer.project()).mid(0, 3),
             QStringList({QStringLiteral("Ausstelldatum"), QStringLiteral("Schecknummer"), QStringLiteral("Verwendungszweck")}));
    // Moving from index 2 to 1 takes the selection along, and the title editor has to show the
    // moved column, not the one now at index 2.
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(Child<QLineEdit>(designer, QStringLiteral("spaltenTitel"))->text(), QStringLiteral("Schecknummer"));

    // Dropping the dragged first column on the lower half of the last row
    // puts it at the end.
    list->setCurrentRow(0);
    // visualItemRect speaks in viewport coordinates, which is why the events go to the viewport
    // and not to the list itself. One pixel above the bottom edge is still inside the last row and
    // in its lower half, so the drop means "below this row".
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    QMimeData *mime = list->model()->mimeData({list->model()->index(0, 0)});
    const QPoint at(last.center().x(), last.bottom() - 1);
    // The drag is sent as single events in the order Qt delivers them: enter, move, drop. A real
    // drag would run its own event loop and wait for the mouse.
    QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent over(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &over);
    QVERIFY(over.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    // mimeData() hands the object to the caller and the events only point to it, so it has to live
    // until the drop has been handled and is deleted here.
    delete mime;
    QCOMPARE(Expressions(designer.project()),
             QStringList({QStringLiteral("Schecknummer"), QStringLiteral("Verwendungszweck"), QStringLiteral("Gebucht"),
                          QStringLiteral("Betrag"), QStringLiteral("Scheckart"), QStringLiteral("Buchdatum"),
                          QStringLiteral("Ausstelldatum")}));
    QCOMPARE(list->count(), 7);
    // The row's text starts with the column's title and goes on after a blank, so just the first
    // word is compared.
    QCOMPARE(list->item(6)->text().section(u' ', 0, 0), QStringLiteral("Ausstelldatum"));
    QVERIFY(designer.isModified());
}

void tst_Designer::undoRedoRestoresProject_data()
{
    QTest::addColumn<int>("change");
    // The row carries the index of the change, and the test fetches the entry from Changes()
    // again.
    for (int i = 0; i < Changes().size(); ++i)
        QTest::newRow(Changes().at(i).name) << i;
}

void tst_Designer::undoRedoRestoresProject()
{
    QFETCH(int, change);
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());
    // before and after are copies of the project; references would follow the undo steps and make
    // the comparisons below meaningless.
    const TListProject before = designer.project();
    Changes().at(change).make(designer);
    const TListProject after = designer.project();
    // Without this a change that did nothing would pass, as undo and redo would then compare equal
    // as well.
    QVERIFY(after != before);
    QUndoStack *undo = designer.undoStack();
    QCOMPARE(undo->count(), 1);  // typing into one field is one step
    undo->undo();
    QVERIFY(designer.project() == before);
    undo->redo();
    QVERIFY(designer.project() == after);
    // The second undo shows that redo leaves the step usable again. It also brings the stack back
    // to the state as loaded, where the project counts as unmodified.
    undo->undo();
    QVERIFY(designer.project() == before);
    QVERIFY(!designer.isModified());
}

void tst_Designer::undoRedoByKeyboardInTextField()
{
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());
    designer.show();
    // Shortcuts reach their action only in the active window, so the test stops here if the
    // designer does not become active.
    if (!testsupport::waitForActive(&designer, QStringLiteral("the designer")))
        return;
    designer.selectColumn(0);
    QLineEdit *title = Child<QLineEdit>(designer, QStringLiteral("spaltenTitel"));
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Nr."));
    QCOMPARE(designer.project().columns.at(0).title, QStringLiteral("Nr."));
    // Strg+Z in the text field is the designer's undo, not the field's own.
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(designer.undoStack()->canRedo());  // the step was undone, not typed away
    QCOMPARE(designer.project().columns.at(0).title, QStringLiteral("Schecknummer"));
    // Undo has to change the project and the editor together. If the field kept "Nr.", the next
    // key typed would bring the undone title back.
    QCOMPARE(title->text(), QStringLiteral("Schecknummer"));
    QTest::keyClick(title, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(designer.project().columns.at(0).title, QStringLiteral("Nr."));
    QCOMPARE(title->text(), QStringLiteral("Nr."));
    // Enter confirms the field and presses no button of the window.
    QTest::keyClick(title, Qt::Key_Return);
    // In a dialog Enter normally presses the default button. Here the window stays open, the seven
    // columns stay, and no second undo step appears.
    QVERIFY(designer.isVisible());
    QCOMPARE(designer.project().columns.size(), 7);
    QCOMPARE(designer.undoStack()->count(), 1);
    // Strg+S saves from anywhere in the window.
    QTest::keyClick(title, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!designer.isModified());
    // Read back from the file rather than from the designer, so this shows that the shortcut
    // really wrote the project.
    QCOMPARE(LoadListProject(projectPath()).project.columns.at(0).title, QStringLiteral("Nr."));
}

void tst_Designer::saveAndReopen()
{
    // Declared outside the block because the first designer is gone before the second one loads;
    // what they share is the file alone.
    TListProject saved;
    {
        TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
        QVERIFY(designer.LoadProject());
        // The changes pile up: removing column 1, moving column 0 back and adding Betrag behind
        // column 0 gives Verwendungszweck, Betrag, Schecknummer, Gebucht, Betrag, Scheckart,
        // Buchdatum. Index 4 is Betrag again when the format change comes. The fit is left out, so
        // the width of 41.5 mm set on the way is not scaled.
        for (const TChange &change : Changes())
            if (QByteArray(change.name) != "fit to page width")
                change.make(designer);
        designer.selectColumn(1);
        Child<QComboBox>(designer, QStringLiteral("format"))->setCurrentIndex(int(TFormatKind::Date));
        // The pattern belongs to the date kind, so the kind is chosen first.
        Child<QComboBox>(designer, QStringLiteral("muster"))->setCurrentText(QStringLiteral("d. mmmm yyyy"));
        QVERIFY(designer.isModified());
        Child<QPushButton>(designer, QStringLiteral("speichernKnopf"))->click();
        QVERIFY(!designer.isModified());
        saved = designer.project();
    }
    QCOMPARE(saved.page.orientation, TOrientation::Landscape);
    QCOMPARE(saved.columns.at(1).format, QStringLiteral("d. mmmm yyyy"));
    TListDesigner reopened(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    QVERIFY(reopened.LoadProject());
    QVERIFY(reopened.project() == saved);
    QVERIFY(!reopened.isModified());
    reopened.selectColumn(1);
    // A column in the file keeps its pattern; kind and pattern in the editors are worked out from
    // it, so this checks the way back from file to widgets too.
    QCOMPARE(Child<QComboBox>(reopened, QStringLiteral("format"))->currentIndex(), int(TFormatKind::Date));
    QCOMPARE(Child<QComboBox>(reopened, QStringLiteral("muster"))->currentText(), QStringLiteral("d. mmmm yyyy"));
}

void tst_Designer::printerSetupIsOneStep()
{
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());
    designer.show();
    if (!testsupport::waitForActive(&designer, QStringLiteral("the designer")))
        return;
    designer.selectSection(TListDesigner::Page);
    // Shows afterwards that the setup window really came up. Without it a button that opened
    // nothing would be told apart only by the checks further down.
    bool chosen = false;
    // Has to be in place before the click below, which returns only once the modal setup window is
    // closed. A QCOMPARE that fails in here leaves just this lambda, before accept(), and the
    // window is then left to the watchdog.
    const auto setupDrive = WhenModal<QDialog>([&](QDialog *setup) {
        QCOMPARE(setup->windowTitle(), QStringLiteral("Druckereinrichtung"));
        Child<QAbstractButton>(*setup, QStringLiteral("querformat"))->click();
        chosen = true;
        setup->accept();
    });
    Child<QPushButton>(designer, QStringLiteral("druckereinrichtungKnopf"))->click();
    QVERIFY(chosen);
    QCOMPARE(designer.project().page.orientation, TOrientation::Landscape);
    QCOMPARE(Child<QComboBox>(designer, QStringLiteral("ausrichtung"))->currentIndex(), 1);
    QCOMPARE(designer.undoStack()->count(), 1);
    QVERIFY(!QFile::exists(projectPath()));  // a choice, not a write
    // The choice made in the setup window is one step on the designer's own stack, so a single
    // undo brings back portrait.
    designer.undoStack()->undo();
    QCOMPARE(designer.project().page.orientation, TOrientation::Portrait);
}

void tst_Designer::expressionErrorShownAndNotTaken()
{
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());
    // Column 4 is Betrag, whose bare field name is the last good expression the checks below
    // expect to find unchanged.
    designer.selectColumn(4);
    auto *expression = Child<QLineEdit>(designer, QStringLiteral("spaltenAusdruck_text"));
    auto *error = Child<QLabel>(designer, QStringLiteral("spaltenAusdruck_error"));
    // Pasted whole: typed, every valid beginning would be taken on the way.
    const auto paste = [expression](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        expression->selectAll();
        QTest::keyClick(expression, Qt::Key_V, Qt::ControlModifier);
        // Makes sure the paste itself worked, so that a failure below is about the expression and
        // not about the clipboard.
        QCOMPARE(expression->text(), text);
    };
    paste(QStringLiteral("Betrag * (2"));
    QVERIFY(!error->isHidden());
    // Positions count from 1. "Betrag * (2" has 11 characters, so position 12 is just behind the
    // end, where the closing parenthesis is missing.
    QVERIFY2(error->text().contains(QStringLiteral("Position 12")), qPrintable(error->text()));
    QCOMPARE(designer.project().columns.at(4).expression, QStringLiteral("Betrag"));
    // An unknown field is refused as well, naming where it stands.
    paste(QStringLiteral("Betrag + Gebühr"));
    QVERIFY(!error->isHidden());
    // Six letters, a blank, the plus sign and a blank come first, so the unknown name starts at
    // position 10.
    QVERIFY2(error->text().contains(QStringLiteral("Position 10")), qPrintable(error->text()));
    QCOMPARE(designer.project().columns.at(4).expression, QStringLiteral("Betrag"));
    // Saving while the wrong expression stands there says so and writes
    // nothing, rather than keeping the last good expression unseen.
    QString refusal;
    // Set up before Save(), which does not return until its message box has been answered.
    const auto refusalBox = AnswerNextBox(QStringLiteral("OK"), &refusal);
    QVERIFY(!designer.Save());
    // The refusal repeats the text of the error label, so the user reads the same position in the
    // box as beside the field.
    QVERIFY2(refusal.contains(QStringLiteral("nicht gespeichert")) && refusal.contains(error->text()),
             qPrintable(refusal));
    QVERIFY(!QFile::exists(projectPath()));
    // Mended, it is taken at once, and the project saves.
    paste(QStringLiteral("Betrag * 2"));
    QVERIFY(error->isHidden());
    QCOMPARE(designer.project().columns.at(4).expression, QStringLiteral("Betrag * 2"));
    QVERIFY(designer.Save());
    QCOMPARE(LoadListProject(projectPath()).project.columns.at(4).expression, QStringLiteral("Betrag * 2"));

    // A band text through the field picker: the function lands with the
    // cursor between its parentheses.
    designer.selectSection(TListDesigner::Title);
    // The new text is added at the end of the band and its editors are shown at once, which is why
    // the check below looks at the last text.
    Child<QPushButton>(designer, QStringLiteral("textHinzufuegen"))->click();
    auto *text = Child<TExpressionEdit>(designer, QStringLiteral("textAusdruck"));
    text->lineEdit()->clear();
    // The functions sit in a submenu of the picker, so it takes two lookups: first the entry
    // "Funktion", then the function in its menu.
    QMenu *functions = ActionNamed(text->pickerButton()->menu(), QStringLiteral("Funktion"))->menu();
    ActionNamed(functions, QStringLiteral("Today"))->trigger();
    QCOMPARE(text->text(), QStringLiteral("Today()"));
    QCOMPARE(designer.project().title.texts.constLast().expression, QStringLiteral("Today()"));
}

void tst_Designer::closeQuestion_data()
{
    // answer is the button pressed in the question; closed and written are what must follow from
    // it. closeBox chooses between closing the window itself and pressing the designer's close
    // button, since both ways have to ask the same question.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Ja saves and closes") << QStringLiteral("Ja") << true << true << false;
    QTest::newRow("Nein closes without saving") << QStringLiteral("Nein") << true << false << false;
    QTest::newRow("Abbrechen stays open") << QStringLiteral("Abbrechen") << false << false << false;
    QTest::newRow("the close box asks once") << QStringLiteral("Nein") << true << false << true;
    QTest::newRow("the close box, Abbrechen") << QStringLiteral("Abbrechen") << false << false << true;
}

void tst_Designer::closeQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    QFETCH(bool, closeBox);
    TListDesigner designer(nullptr, QStringLiteral("Schecklisten entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());

    // Unchanged, it closes without a question.
    designer.show();
    if (!testsupport::waitForActive(&designer, QStringLiteral("the designer")))
        return;
    // Escape on an unchanged project closes at once. No answer is waiting yet, so an unexpected
    // question would stay open for the watchdog.
    QTest::keyClick(&designer, Qt::Key_Escape);
    QVERIFY(!designer.isVisible());

    // Closing only hid the designer, so the same object is shown again, with its project still
    // loaded.
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    Changes().at(0).make(designer);
    const TListProject changed = designer.project();
    QString question;
    const auto questionBox = AnswerNextBox(answer, &question);
    // Both ways of closing are put off with a timer, so they run while QTRY_VERIFY below turns the
    // event loop. The message box then opens from there, as it would after a real click.
    if (closeBox)
        QTimer::singleShot(0, &designer, &QWidget::close);
    else
        QTimer::singleShot(0, Child<QPushButton>(designer, QStringLiteral("schliessenKnopf")), &QPushButton::click);
    QTRY_VERIFY(!question.isEmpty());
    QCOMPARE(question, QStringLiteral("Änderungen an 'SCHECK.lst' speichern?"));
    // question is filled before the button is pressed, so the window may still be open when the
    // wait above ends. This waits for the outcome as well.
    QTRY_COMPARE(!designer.isVisible(), closed);
    QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &designer);  // asked once
    QCOMPARE(QFile::exists(projectPath()), written);
    if (written)
        QVERIFY(LoadListProject(projectPath()).project == changed);
    // Only Ja clears the changes. After Nein the window is closed, yet the designer still holds
    // the changed project and calls it modified.
    QCOMPARE(designer.isModified(), !written);
    QVERIFY(designer.project() == changed);
}

void tst_Designer::failedSaveKeepsWindowAndChanges()
{
    // A project in a directory that does not exist cannot be written.
    const QString path = m_dir->filePath(QStringLiteral("fehlt/SCHECK.lst"));
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), path, CheckFields());
    // A missing directory looks like a missing file on loading: the default layout is used, and
    // the trouble shows only when saving.
    QVERIFY(designer.LoadProject());
    designer.show();
    if (!testsupport::waitForActive(&designer, QStringLiteral("the designer")))
        return;
    Changes().at(0).make(designer);
    const TListProject changed = designer.project();
    QString question, failure;
    // Two boxes come one after the other: the question, and after Ja the report that saving
    // failed. Both answers are set up beforehand, and each finds its box by the button's caption.
    const auto questionBox = AnswerNextBox(QStringLiteral("Ja"), &question);
    const auto failureBox = AnswerNextBox(QStringLiteral("OK"), &failure);
    QTimer::singleShot(0, &designer, &TListDesigner::reject);
    QTRY_VERIFY(!failure.isEmpty());
    QCOMPARE(question, QStringLiteral("Änderungen an 'SCHECK.lst' speichern?"));
    QString expected;
    // Saving the same project to the same path directly gives the message to expect. The test thus
    // does not fix the wording, but requires the designer to pass it on unaltered.
    QVERIFY(!SaveListProject(changed, path, &expected));
    QCOMPARE(failure, expected);
    // After a failed save the window must not close, though Ja was the answer; otherwise the
    // changes would be lost.
    QVERIFY(designer.isVisible());
    QVERIFY(designer.isModified());
    QVERIFY(designer.project() == changed);
}

void tst_Designer::damagedFileUntouched()
{
    // Cut off in the middle: neither the array nor the object is closed, so it cannot be parsed.
    const QByteArray damaged = "{\"version\": 2, \"columns\": [";
    testsupport::writeFile(projectPath(), damaged);
    {
        TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
        QString message;
        const auto damagedBox = AnswerNextBox(QStringLiteral("Ja"), &message);
        QVERIFY(designer.LoadProject());
        // The first line of the box is the parser's own message. The lines after it are the
        // designer's offer to go on with the default layout, so just the first line is compared.
        QCOMPARE(message.section(u'\n', 0, 0), ParseListProject(damaged, projectPath()).message.section(u'\n', 0, 0));
        QVERIFY(message.contains(QStringLiteral("Standardlayout")));
        QVERIFY(designer.project() == TListProject::DefaultFor({QStringLiteral("Schecknummer"), QStringLiteral("Ausstelldatum"),
                                                                 QStringLiteral("Verwendungszweck"), QStringLiteral("Gebucht"),
                                                                 QStringLiteral("Betrag"), QStringLiteral("Scheckart"),
                                                                 QStringLiteral("Buchdatum")}));
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        designer.reject();  // nothing changed: no question
        QVERIFY(!designer.isVisible());
    }
    QCOMPARE(testsupport::readFile(projectPath()), damaged);
    // Opening alone makes no copy of the damaged file either: the project is still the single file
    // in the directory. The copy comes with the first save, as the second half of the test shows.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("SCHECK.lst")});

    // Saving over it keeps the damaged file beside the new one.
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    const auto damagedBox = AnswerNextBox(QStringLiteral("Ja"));
    QVERIFY(designer.LoadProject());
    Changes().at(0).make(designer);
    QVERIFY(designer.Save());
    QVERIFY(LoadListProject(projectPath()).project == designer.project());
    // What follows "defekt-" in the name is left open by the wildcard; what counts is that there
    // is exactly one such file and that it holds the old bytes.
    const QStringList kept = QDir(m_dir->path()).entryList({QStringLiteral("SCHECK.lst.defekt-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(testsupport::readFile(m_dir->filePath(kept.constFirst())), damaged);
}

void tst_Designer::damagedFileDeclined()
{
    const QByteArray damaged = "kein Projekt";
    testsupport::writeFile(projectPath(), damaged);
    QWidget window;
    const auto damagedBox = AnswerNextBox(QStringLiteral("Nein"));
    // Answering Nein makes the call return by itself with the cancelled result, and the file keeps
    // its bytes.
    QCOMPARE(RunListDesigner(&window, QStringLiteral("Entwurf"), projectPath(), CheckFields()), ResultCancelled);
    QCOMPARE(testsupport::readFile(projectPath()), damaged);
}

void tst_Designer::previewShowsFieldValuesInColumnOrder()
{
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());
    // Purpose first, then the amount as an amount, then the number.
    designer.selectColumn(2);
    // Two moves take Verwendungszweck from index 2 to 0. Schecknummer and Ausstelldatum each slip
    // back by one, and Betrag, which stood behind them, keeps index 4.
    Child<QToolButton>(designer, QStringLiteral("nachVorn"))->click();
    Child<QToolButton>(designer, QStringLiteral("nachVorn"))->click();
    designer.selectColumn(4);
    Child<QComboBox>(designer, QStringLiteral("format"))->setCurrentIndex(int(TFormatKind::Amount));
    // Three moves from index 4 bring Betrag to index 1, right behind the purpose.
    for (int i = 0; i < 3; ++i)
        Child<QToolButton>(designer, QStringLiteral("nachVorn"))->click();
    QCOMPARE(Expressions(designer.project()).mid(0, 3),
             QStringList({QStringLiteral("Verwendungszweck"), QStringLiteral("Betrag"), QStringLiteral("Schecknummer")}));
    designer.selectColumn(0);
    Child<QDoubleSpinBox>(designer, QStringLiteral("spaltenBreite"))->setValue(40);
    const QString text = PreviewText(*designer.preview(), designer.project(), m_dir->filePath(QStringLiteral("vorschau.pdf")));
    QVERIFY2(text.count(QStringLiteral("Miete")) > 10, qPrintable(text.left(400)));  // repeated down the page
    // The empty amount shows a sample of its kind, formatted as the column says.
    const QString firstLine = text.mid(text.indexOf(QStringLiteral("Miete")), 80);
    // The search covers 80 characters from the first "Miete" on, so the column titles above do not
    // disturb it. One line takes about 53 of them. The booking date is empty like the amount and
    // shows a sample date.
    QVERIFY2(Ascending(Positions(firstLine, {QStringLiteral("Miete"), QStringLiteral("1.234,56"), QStringLiteral("4711"),
                                             QStringLiteral("03.12.2026"), QStringLiteral("Nein"), QStringLiteral("Privat"),
                                             QStringLiteral("15.06.2026")})),
             qPrintable(firstLine));
    QVERIFY(designer.preview()->errors().isEmpty());
}

void tst_Designer::columnEdgeDragChangesWidth()
{
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    TDesignerPreview *preview = designer.preview();
    const double before = designer.project().columns.at(1).widthMm;
    const double y = preview->pageRect().center().y();
    // Edges count from the left edge of the first column, so edge 2 is the right edge of column 1.
    // Dragging it changes that column's width.
    const QPointF start(preview->edgeX(2), y);
    const QPointF end(start.x() + 10 * preview->dotsPerMm(), y);
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, start.toPoint());
    // For a move event the button that caused it is NoButton; that the left button is held down
    // goes into the next argument. Without it the move would not count as a drag.
    QMouseEvent move(QEvent::MouseMove, end, preview->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(preview, &move);
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, end.toPoint());
    // toPoint() rounds the start and the end to whole pixels, so the drag can miss 10 mm by a
    // fraction. The tolerance allows for that.
    QVERIFY2(std::abs(designer.project().columns.at(1).widthMm - (before + 10)) < 0.6,
             qPrintable(QString::number(designer.project().columns.at(1).widthMm)));
    QCOMPARE(designer.currentColumn(), 1);
    // Press, move and release together are one step, so one undo brings back the exact width from
    // before the drag.
    QCOMPARE(designer.undoStack()->count(), 1);
    QCOMPARE(Child<QDoubleSpinBox>(designer, QStringLiteral("spaltenBreite"))->value(), designer.project().columns.at(1).widthMm);
    designer.undoStack()->undo();
    QCOMPARE(designer.project().columns.at(1).widthMm, before);
}

void tst_Designer::landscapeListWithSumPrintsAsDesigned()
{
    // The user's way: landscape, five chosen columns, the sum of the
    // amounts, fitted to the width, saved.
    {
        QWidget window;
        // The defined fields belong to the library as a whole, not to one object, so fields left
        // over from elsewhere are cleared before the check's own are defined.
        TReportLib::ClearDefinedFields();
        TReportLib lib(&window);
        for (const TReportField &field : CheckFields())
            lib.DefineField(lib.hJob(), field.name, field.contents, FieldText, QString());
        // Makes the designer known to the library, so DesignLayout below can open it.
        InstallListDesigner();
        bool driven = false;
        const auto designerDrive = WhenModal<TListDesigner>([&](TListDesigner *designer) {
            designer->selectSection(TListDesigner::Page);
            Child<QComboBox>(*designer, QStringLiteral("ausrichtung"))->setCurrentIndex(1);
            // Looked up by expression, since positions shift: Gebucht stands at index 3, and once
            // it is gone Buchdatum has moved from 6 to 5.
            for (const QString &unwanted : {QStringLiteral("Gebucht"), QStringLiteral("Buchdatum")}) {
                designer->selectColumn(int(Expressions(designer->project()).indexOf(unwanted)));
                Child<QPushButton>(*designer, QStringLiteral("entfernen"))->click();
            }
            // Schecknummer, Ausstelldatum, Verwendungszweck, Betrag and Scheckart are left, so
            // Betrag is now at index 3.
            designer->selectColumn(3);
            Child<QComboBox>(*designer, QStringLiteral("format"))->setCurrentIndex(int(TFormatKind::Amount));
            designer->selectSection(TListDesigner::Summary);
            ActionNamed(Child<QPushButton>(*designer, QStringLiteral("summe"))->menu(), QStringLiteral("Summe von Betrag"))->trigger();
            // Fitted after the sum was added, so the sum's position has to move along with its
            // column; the check of xMm further down depends on this order.
            Child<QPushButton>(*designer, QStringLiteral("anpassen"))->click();
            // Once saved, reject() closes without a question, and no answer is set up for one.
            QTest::keyClick(designer, Qt::Key_S, Qt::ControlModifier);
            driven = true;
            designer->reject();
        });
        lib.DesignLayout(lib.hJob(), &window, QStringLiteral("Schecklisten entwurf"), ProjectList, projectPath());
        QVERIFY2(driven, "the designer was not shown or did not close by itself");
    }
    const TLoadResult saved = LoadListProject(projectPath());
    QCOMPARE(saved.status, TLoadStatus::Loaded);
    QCOMPARE(saved.project.columns.size(), 5);
    // The sum stays below its column after the fit to the page width.
    const QList<double> edges = ColumnEdges(saved.project);
    // There is one edge more than there are columns. The last is the right end of the list, and
    // edges.at(3) is the left edge of Betrag, where the sum has to start.
    QCOMPARE(edges.constLast(), saved.project.printableWidthMm());
    const auto sum = std::find_if(saved.project.summary.texts.begin(), saved.project.summary.texts.end(),
                                  [](const TBandText &t) { return t.expression.contains(QStringLiteral("Sum(Betrag)")); });
    QVERIFY(sum != saved.project.summary.texts.end());
    QCOMPARE(sum->xMm, edges.at(3));

    // The next print run prints exactly that.
    QWidget window;
    TReportLib lib(&window);
    const qint16 job = lib.hJob();
    QCOMPARE(lib.StartPrint(job, ProjectList, projectPath(), PrintToPreview, BoxProgress, &window, QStringLiteral("Druckausgabe")),
             ResultOk);
    QCOMPARE(lib.SetPreviewDir(job, m_dir->path()), ResultOk);
    QCOMPARE(lib.PrintPage(job), ResultOk);
    // The amounts are as a user would type them, without fixed decimals. It is the column's format
    // that makes "61,5" into "61,50" on the page.
    const struct {
        const char16_t *number, *purpose, *amount;
    } checks[] = {{u"101", u"Miete", u"450"}, {u"102", u"Strom", u"61,5"}, {u"103", u"Versicherung", u"1200"}};
    for (const auto &check : checks) {
        lib.DefineField(job, QStringLiteral("Schecknummer"), QString::fromUtf16(check.number), FieldText, QString());
        lib.DefineField(job, QStringLiteral("Verwendungszweck"), QString::fromUtf16(check.purpose), FieldText, QString());
        lib.DefineField(job, QStringLiteral("Betrag"), QString::fromUtf16(check.amount), FieldText, QString());
        QCOMPARE(lib.PrintRecord(job), ResultOk);
    }
    QCOMPARE(lib.EndPrint(job, 0), ResultOk);
    QSizeF page;
    const QString text = PdfText(TReportLib::PreviewPdfPath(projectPath(), m_dir->path()), &page);
    QVERIFY2(page.width() > page.height(), "not landscape");
    QVERIFY2(Ascending(Positions(text, {QStringLiteral("Schecknummer"), QStringLiteral("Ausstelldatum"),
                                        QStringLiteral("Verwendungszweck"), QStringLiteral("Betrag"), QStringLiteral("Scheckart")})),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Buchdatum")));
    // 450 + 61,5 + 1200 = 1711,5, printed as an amount with thousands separator and two decimals.
    QVERIFY2(text.contains(QStringLiteral("1.711,50")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("61,50")));
}

void tst_Designer::addedColumnFitsTheList()
{
    // A list in 9 pt Liberation Serif, its columns 120 mm of the 180 mm.
    TListProject list;
    // Each column starts with the defaults for its field; then font and width are set by hand to
    // values a new column would not get by itself, so that taking them over can be seen.
    for (const char *name : {"Schecknummer", "Verwendungszweck", "Gebucht"}) {
        TListColumn column = ColumnForField(QLatin1String(name), KindOfField(QLatin1String(name), QString()));
        column.font = TFontSpec{QStringLiteral("Liberation Serif"), 9};
        column.widthMm = 40;
        list.columns.append(column);
    }
    QVERIFY(SaveListProject(list, projectPath()));
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());
    QMenu *add = designer.findChild<QMenu *>(QStringLiteral("spalteHinzufuegenMenu"));
    // The added column follows the selected first one, so it is found at index 1. It is returned
    // as a copy and stays valid after the column is removed again.
    const auto addAfterFirst = [&](const QString &field) {
        designer.selectColumn(0);
        ActionNamed(add, field)->trigger();
        return designer.project().columns.at(1);
    };
    // Added, and removed and added again: the list's font and what is left.
    for (int round = 0; round < 2; ++round) {
        const TListColumn added = addAfterFirst(QStringLiteral("Betrag"));
        QCOMPARE(added.expression, QStringLiteral("Betrag"));
        QCOMPARE(added.font, list.columns.at(0).font);
        // Three columns of 40 mm leave 180 - 120 = 60 mm for the new one.
        QCOMPARE(added.widthMm, 60.0);
        if (round == 0) {
            // The added column is still the selected one, so the button removes just that. The
            // second round leaves its column in place, which fills the 180 mm for the check that
            // follows.
            Child<QPushButton>(designer, QStringLiteral("entfernen"))->click();
            QCOMPARE(designer.project().columns.size(), 3);
        }
    }
    // Nothing left: at least 15 mm.
    QCOMPARE(addAfterFirst(QStringLiteral("Buchdatum")).widthMm, MinimumNewColumnMm);

    // Its text sits on the line's baseline, with neighbours in another font
    // size too.
    TListProject laidOut = designer.project();
    // 14 pt beside the 9 pt of the others. If the texts were lined up by their top edges, the
    // baselines would now differ.
    laidOut.columns[0].font.sizePt = 14;
    class TValues : public TFieldSource {
    public:
        bool field(const QString &name, QString &value) const override
        {
            // Gives a non-empty value for any name, so every column puts a text on the line and
            // can be counted below.
            value = name == u"Betrag" ? QStringLiteral("12,5") : name == u"Schecknummer" ? QStringLiteral("4711")
                                                                                        : QStringLiteral("Text");
            return true;
        }
    } values;
    TListRun run;
    QString error;
    // The run has to be prepared and a page opened before a line can be printed; newPage is not
    // tried if prepare fails, and error then tells why.
    QVERIFY2(run.prepare(laidOut, values, &error) && run.newPage(&error), qPrintable(error));
    QCOMPARE(run.printLine(true, &error), TListRun::LinePrinted);
    QList<float> baselines;
    // The limit of 8 mm below the top margin leaves out the column titles, so what remains are the
    // texts of the one printed line.
    for (const TPageItem &item : run.pages().pages.front())
        if (item.kind == TPageItem::Text && item.y > laidOut.page.marginTopMm + 8)
            baselines.append(item.y);
    // One text per column: a value wrapped onto a second line or a missing one would show here
    // before the baselines are compared.
    QCOMPARE(baselines.size(), laidOut.columns.size());
    for (float y : baselines)
        QCOMPARE(y, baselines.front());
}

void tst_Designer::tooWideColumnsMarkedAndFittedInOneStep()
{
    TListDesigner designer(nullptr, QStringLiteral("Entwurf"), projectPath(), CheckFields());
    QVERIFY(designer.LoadProject());
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto *hint = Child<QLabel>(designer, QStringLiteral("breitenhinweis"));
    QVERIFY(!hint->isVisibleTo(&designer));
    designer.selectColumn(2);
    const double printable = designer.project().printableWidthMm();
    const double free = printable - ColumnEdges(designer.project()).constLast();
    // The free space is added on top so that the overflow comes to 12.5 mm whatever the default
    // widths are. With 10 mm free, for example, the column grows by 22.5 mm and ends 12.5 mm past
    // the margin.
    Child<QDoubleSpinBox>(designer, QStringLiteral("spaltenBreite"))
        ->setValue(designer.project().columns.at(2).widthMm + free + 12.5);
    QVERIFY(std::abs(ColumnsOverflowMm(designer.project()) - 12.5) < 0.01);
    // The expected number is formatted from the computed overflow, so a small rounding by the spin
    // box does not matter; the locale gives it a decimal comma.
    QCOMPARE(hint->text(), QStringLiteral("Die Spalten sind %1 mm breiter als der Druckbereich.")
                               .arg(QLocale().toString(ColumnsOverflowMm(designer.project()), 'f', 1)));
    QVERIFY(hint->isVisibleTo(&designer));

    // The page view marks what lies beyond the right margin in red.
    TDesignerPreview *preview = designer.preview();
    const QImage view = preview->grab().toImage();
    // The right margin in widget coordinates: the page's left side plus left margin and printable
    // width, turned from millimetres into dots.
    const double marginX = preview->pageRect().left() + (designer.project().page.marginLeftMm + printable) * preview->dotsPerMm();
    // 3 mm past the margin lies well inside the 12.5 mm overflow, so a slightly different width
    // still hits the marked strip.
    const QPoint beyond(int(marginX + 3 * preview->dotsPerMm()), int(preview->pageRect().center().y()));
    // On a scaled screen the grabbed image has more pixels than the widget has points; at a ratio
    // of 2 the point (100, 50) is pixel (200, 100).
    const QColor red = view.pixelColor(beyond * view.devicePixelRatio());
    QVERIFY2(red.red() > red.green() + 40 && red.red() > red.blue() + 40, qPrintable(red.name()));

    // Saving stays allowed; the fit is one step that makes it fit.
    QVERIFY(designer.Save());
    QCOMPARE(LoadListProject(projectPath()).project, designer.project());
    // Counted after saving, so that the difference of one belongs to the fit alone.
    const int steps = designer.undoStack()->count();
    Child<QPushButton>(designer, QStringLiteral("anpassen"))->click();
    QCOMPARE(designer.undoStack()->count(), steps + 1);
    QCOMPARE(ColumnsOverflowMm(designer.project()), 0.0);
    QCOMPARE(ColumnEdges(designer.project()).constLast(), printable);
    QVERIFY(!hint->isVisibleTo(&designer));
}

void tst_Designer::formatKinds_data()
{
    // decimals counts for the number kind and datePattern for the date kind; the other rows fill
    // them with 0 and an empty text. The amount row shows this: it passes 0 and still prints two
    // decimals.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("datePattern");
    QTest::addColumn<QString>("printed");
    QTest::newRow("text") << "Verwendungszweck" << "Miete" << int(TFormatKind::Text) << 0 << "" << "Miete";
    QTest::newRow("number, no decimals") << "Schecknummer" << "4711" << int(TFormatKind::Number) << 0 << "" << "4711";
    QTest::newRow("number, three decimals") << "Betrag" << "12,5" << int(TFormatKind::Number) << 3 << "" << "12,500";
    QTest::newRow("amount") << "Betrag" << "1234,5" << int(TFormatKind::Amount) << 0 << "" << "1.234,50";
    QTest::newRow("date, long month") << "Ausstelldatum" << "03.12.2026" << int(TFormatKind::Date) << 0 << "d. mmmm yyyy"
                                      << "3. Dezember 2026";
    // The slash in the pattern stands for the date separator of the regional settings, which is a
    // dot in German.
    QTest::newRow("date, short year") << "Ausstelldatum" << "03.12.2026" << int(TFormatKind::Date) << 0 << "dd/mm/yy"
                                      << "03.12.26";
    QTest::newRow("booked as text") << "Gebucht" << "Ja" << int(TFormatKind::FlagText) << 0 << "" << "Ja";
    // The expected text comes from FlagMark(), so another mark can be chosen without touching this
    // row. "Nein" prints nothing at all.
    QTest::newRow("booked as mark") << "Gebucht" << "Ja" << int(TFormatKind::FlagMark) << 0 << "" << FlagMark();
    QTest::newRow("not booked, no mark") << "Gebucht" << "Nein" << int(TFormatKind::FlagMark) << 0 << "" << "";
}

void tst_Designer::formatKinds()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(int, decimals);
    QFETCH(QString, datePattern);
    QFETCH(QString, printed);
    TListColumn column = ColumnForField(field, KindOfField(field, value));
    TColumnFormat format;
    format.kind = TFormatKind(kind);
    format.decimals = decimals;
    format.datePattern = datePattern;
    ApplyColumnFormat(column, format);

    // Reads back as the kind chosen, and the field stays known.
    const TColumnFormat back = ClassifyColumnFormat(column);
    QCOMPARE(int(back.kind), kind);
    // Decimals are compared for the number kind only, since the other kinds do not take theirs
    // from the value passed in.
    if (format.kind == TFormatKind::Number)
        QCOMPARE(back.decimals, decimals);
    // Choosing a kind may rewrite the expression, for the mark for example. The field must still
    // be recognised in it, or the editors would treat the column as a free expression.
    QCOMPARE(ColumnField(column), field);

    // Prints as the library prints a column: the expression, then the pattern.
    class TContext : public TEvalContext {
    public:
        QString name, text;
        // The comma expression stores the value and yields true. A name other than the row's field
        // is reported as unknown, so an expression that asked for another field would fail in
        // evaluate.
        bool field(const QString &n, QString &v) const override { return n == name ? (v = text, true) : false; }
        int page() const override { return 1; }
        int pages() const override { return 1; }
        TValue aggregate(int) const override { return TValue::fromNumber(0); }
    } context;
    context.name = field;
    context.text = value;
    TExpression expression;
    QVERIFY(expression.parse(column.expression));
    TValue result;
    QVERIFY(expression.evaluate(context, result));
    QString out;
    QVERIFY(FormatValue(result, column.format, out));
    QCOMPARE(out, printed);

    // Back to text drops the mark and the pattern.
    format.kind = TFormatKind::Text;
    // Only the kind was changed, so decimals and date pattern of the row are still set in format.
    // As text they must have no effect, and the expression is the bare field name again.
    ApplyColumnFormat(column, format);
    QCOMPARE(column.expression, field);
    QVERIFY(column.format.isEmpty());
}

void tst_Designer::fitToPageWidth()
{
    TListProject project = TListProject::DefaultFor({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    project.page.orientation = TOrientation::Landscape;
    project.columns[0].widthMm = 10;
    project.columns[1].widthMm = 20;
    project.columns[2].widthMm = 30;
    FitColumnsToPageWidth(project);
    const QList<double> edges = ColumnEdges(project);
    QCOMPARE(edges.constLast(), project.printableWidthMm());  // 297 - 30 mm
    // 10 + 20 + 30 = 60 mm are stretched to 267 mm, a factor of 4.45: 20 mm becomes 89 mm, beside
    // 44.5 mm and 133.5 mm. The check of the third column leaves room for rounding.
    QCOMPARE(project.columns.at(1).widthMm, 89.0);  // the proportions stay
    QVERIFY(std::abs(project.columns.at(2).widthMm - 1.5 * project.columns.at(1).widthMm) < 0.2);

    // With no columns the total width to scale from is 0, so this case has to be handled before
    // the factor is worked out.
    project.columns.clear();
    FitColumnsToPageWidth(project);  // nothing to fit, nothing breaks
    QVERIFY(project.columns.isEmpty());
}

QTEST_MAIN(tst_Designer)
#include "tst_designer.moc"
