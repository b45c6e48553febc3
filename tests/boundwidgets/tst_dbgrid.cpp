// SPDX-License-Identifier: GPL-3.0-or-later
// The register grid: what its model reads, how the selection and the
// dataset follow each other, Tab, Ctrl+Del and the cell colour.
#include "boundfixture.h"

#include "base/errors.h"
#include "boundwidgets/dbgrid.h"
#include "dates/regional.h"
#include "tables/dberrors.h"

#include "support/windows.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {
// The order counts: titles are compared with this list, and Art is addressed as column 3 below.
// Scheck_art and Konto are fields of Checks too but are left out, so the grid has no column for
// them.
const QStringList kColumns = {QStringLiteral("Schecknummer"), QStringLiteral("Verwendungszweck"),
                              QStringLiteral("Gebucht"),      QStringLiteral("Art"),
                              QStringLiteral("Betrag"),       QStringLiteral("Buchdatum")};

// Finds the column by field name and returns the text the model gives for display, so the tests do
// not depend on column numbers.
QString cell(const TDBGrid &grid, int row, const QString &fieldName)
{
    const TDBGridModel *model = grid.GridModel();
    return model->data(model->index(row, model->ColumnOfField(fieldName))).toString();
}

// Returns -2 when no row or more than one is selected. No row has that number, so a comparison
// with an expected row fails in both cases.
int selectedRow(const TDBGrid &grid)
{
    const QModelIndexList rows = grid.selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -2;
}
} // namespace

// Every test gets a new checkbook and a grid attached to it but not yet shown; tests that need the
// mouse, the focus or pixels show it themselves. They move or change either the dataset or the
// grid and check that the other follows. The hooks put messages into m_errors and questions into
// m_questions.
class TestDBGrid : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowAndColumnTexts_data();
    void rowAndColumnTexts();
    void columnsAndTitles();
    void pendingRow_data();
    void pendingRow();
    void typingUpdatesTheRow();
    void selectionFollowsDataSet();
    void userMovesTheDataSet_data();
    void userMovesTheDataSet();
    void abandonedMoveSnapsBack_data();
    void abandonedMoveSnapsBack();
    void tabStaysInTheGrid();
    void editingInPlace();
    void keyPressHook();
    void ctrlDelete_data();
    void ctrlDelete();
    void ctrlDeleteOnEmptyTable();
    void cellColour_data();
    void cellColour();

private:
    std::unique_ptr<BoundFixture> m_fixture;
    std::unique_ptr<TDBGrid> m_grid;
    QStringList m_questions;
    // The reply to the confirmation question. The hook holds a reference to it, so a test may set
    // it after init.
    bool m_answer = true;
    QStringList m_errors;
};

// The cursor stands on check 10, row 0, when the grid is attached, and the selection starts there.
void TestDBGrid::init()
{
    m_fixture = std::make_unique<BoundFixture>();
    m_grid = std::make_unique<TDBGrid>();
    m_grid->SetColumns(kColumns);
    m_grid->SetDataSource(&m_fixture->CheckSource);
    m_grid->resize(600, 300);
    m_answer = true;
    RecordBoxes(m_errors, m_questions, m_answer);
}

// The grid still points at the fixture's CheckSource, so it is destroyed before the fixture. The
// hooks go last, as they refer to members of this class.
void TestDBGrid::cleanup()
{
    m_grid.reset();
    m_fixture.reset();
    RestoreBoxes();
}

void TestDBGrid::rowAndColumnTexts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // By Schecknummer the rows are 10, 20, 30, 40, although 30 was added first and 20 last.
    QTest::newRow("rows in index order") << 0 << "Schecknummer" << "10";
    QTest::newRow("last row") << 3 << "Schecknummer" << "40";
    QTest::newRow("text field") << 2 << "Verwendungszweck" << "Miete";
    QTest::newRow("type name from the type table") << 1 << "Art" << "Überweisung";
    // Check 40 has type 7, and the type table ends at 3.
    QTest::newRow("type missing from the table") << 3 << "Art" << "unbekannt";
    QTest::newRow("amount in the currency format") << 3 << "Betrag" << FormatCurrency(1234.25);
    QTest::newRow("empty date") << 0 << "Buchdatum" << "";
}

// The model reads any row while the dataset stays on row 0. If reading moved the cursor, painting
// the grid would change the current record.
void TestDBGrid::rowAndColumnTexts()
{
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QCOMPARE(m_grid->GridModel()->rowCount(), 4);
    QCOMPARE(cell(*m_grid, row, field), expected);
    // Reading rows does not move the dataset.
    QCOMPARE(m_fixture->Checks.CurrentRow(), 0);
}

// The titles are the field names. A field without a column gives -1, even if the dataset has it.
void TestDBGrid::columnsAndTitles()
{
    const TDBGridModel *model = m_grid->GridModel();
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    QCOMPARE(titles, kColumns);
    QCOMPARE(model->ColumnOfField(QStringLiteral("Scheck_art")), -1);
    QCOMPARE(model->ColumnOfField(QStringLiteral("Konto")), -1);

    // Numbers to the right, texts to the left.
    const auto alignment = [&](const char *name) {
        const QVariant value = model->data(model->index(0, model->ColumnOfField(QString::fromLatin1(name))),
                                           Qt::TextAlignmentRole);
        // The model may add a vertical alignment; the mask leaves only left or right to compare.
        return value.value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(alignment("Betrag"), Qt::AlignRight);
    QCOMPARE(alignment("Verwendungszweck"), Qt::AlignLeft);

    // Widths follow the display widths, not the contents.
    const int purpose = m_grid->columnWidth(model->ColumnOfField(QStringLiteral("Verwendungszweck")));
    // The display widths are 25 and 8, a ratio of about 3.1, so the factor 2 leaves room for
    // margins.
    const int booked = m_grid->columnWidth(model->ColumnOfField(QStringLiteral("Gebucht")));
    QVERIFY(purpose > 2 * booked);
    QCOMPARE(m_grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
}

// The test stands on check 30, which is row 2. An insert takes that row and pushes check 30 down
// to row 3; an append comes after rows 0 to 3, as row 4.
void TestDBGrid::pendingRow_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("expectedRow");
    QTest::newRow("insert before the current record") << false << 2;
    QTest::newRow("append after the last") << true << 4;
}

// A new record that is not yet saved has a row of its own in the grid. It shows the record's
// buffer, and after Cancel the row is gone.
void TestDBGrid::pendingRow()
{
    QFETCH(bool, append);
    QFETCH(int, expectedRow);
    // Presetting the type gives the new row something to show: type 2 has to read "Überweisung" in
    // Art, although nothing is stored.
    m_fixture->Checks.OnNewRecord = [](TDataSet &dataSet) {
        dataSet.FieldByName(QStringLiteral("Scheck_art"))->SetAsInteger(2);
    };
    m_fixture->GoToNumber(30);
    append ? m_fixture->Checks.Append() : m_fixture->Checks.Insert();

    // Four stored checks and the pending one.
    QCOMPARE(m_grid->GridModel()->rowCount(), 5);
    QCOMPARE(m_fixture->Checks.CurrentRow(), expectedRow);
    QVERIFY(m_fixture->Checks.IsPendingRow(expectedRow));
    QCOMPARE(cell(*m_grid, expectedRow, QStringLiteral("Schecknummer")), QString());
    QCOMPARE(cell(*m_grid, expectedRow, QStringLiteral("Art")), QStringLiteral("Überweisung"));
    QCOMPARE(selectedRow(*m_grid), expectedRow);
    // The rows around it are the stored ones, unchanged.
    QCOMPARE(cell(*m_grid, expectedRow - 1, QStringLiteral("Schecknummer")), append ? QStringLiteral("40") : QStringLiteral("20"));

    m_fixture->Checks.Cancel();
    QCOMPARE(m_grid->GridModel()->rowCount(), 4);
    // The row just above was stored before and must be the same after Cancel: check 20 for the
    // insert, check 40 for the append.
    QCOMPARE(cell(*m_grid, expectedRow - 1, QStringLiteral("Schecknummer")), append ? QStringLiteral("40") : QStringLiteral("20"));
    QCOMPARE(selectedRow(*m_grid), m_fixture->Checks.CurrentRow());
}

// A field set by code in the edited record has to reach the grid at once, before any save.
void TestDBGrid::typingUpdatesTheRow()
{
    m_fixture->GoToNumber(20);
    // The spy starts after the move to check 20, so only signals caused by editing are counted.
    QSignalSpy changed(m_grid->GridModel(), &QAbstractItemModel::dataChanged);
    m_fixture->Checks.Edit();
    m_fixture->Checks.FieldByName(QStringLiteral("Scheck_art"))->SetAsInteger(3);
    QVERIFY(!changed.isEmpty());
    // Check 20 is row 1, and the last signal has to name that row.
    QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 1);
    // Scheck_art has no column, but Art is calculated from it and changes from "Überweisung" to
    // "Dauerauftrag".
    QCOMPARE(cell(*m_grid, 1, QStringLiteral("Art")), QStringLiteral("Dauerauftrag"));
}

// Moves made in code take the selection and the grid's current index along. Closing empties the
// grid; opening again fills it and selects the first row.
void TestDBGrid::selectionFollowsDataSet()
{
    QCOMPARE(selectedRow(*m_grid), 0);
    m_fixture->Checks.Last();
    QCOMPARE(selectedRow(*m_grid), 3);
    QCOMPARE(m_grid->currentIndex().row(), 3);
    m_fixture->Checks.Prior();
    QCOMPARE(selectedRow(*m_grid), 2);
    m_fixture->Checks.Close();
    QCOMPARE(m_grid->GridModel()->rowCount(), 0);
    m_fixture->Checks.Open();
    QCOMPARE(m_grid->GridModel()->rowCount(), 4);
    QCOMPARE(selectedRow(*m_grid), 0);
}

// All three start from check 10 in row 0: the click goes to row 2, Down to row 1 and Ctrl+End to
// row 3.
void TestDBGrid::userMovesTheDataSet_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expectedNumber");
    QTest::newRow("click on a row") << "click" << 30;
    QTest::newRow("Down key") << "down" << 20;
    QTest::newRow("End key with Ctrl") << "end" << 40;
}

void TestDBGrid::userMovesTheDataSet()
{
    QFETCH(QString, how);
    QFETCH(int, expectedNumber);
    m_grid->show();
    if (!testsupport::waitForActive(m_grid.get(), QStringLiteral("the grid")))
        return;
    if (how == QLatin1String("click")) {
        const QRect rect = m_grid->visualRect(m_grid->GridModel()->index(2, 1));
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, rect.center());
    } else if (how == QLatin1String("down")) {
        QTest::keyClick(m_grid.get(), Qt::Key_Down);
    } else {
        QTest::keyClick(m_grid.get(), Qt::Key_End, Qt::ControlModifier);
    }
    // Compared without waiting: the dataset has to have moved by the time the event has been
    // handled.
    QCOMPARE(m_fixture->CurrentNumber(), expectedNumber);
    QCOMPARE(selectedRow(*m_grid), m_fixture->Checks.CurrentRow());
    QVERIFY(m_errors.isEmpty());
}

// A pending new record that the save rules refuse on a click on another
// row: removed silently (the click still reaches the record that was under
// the mouse, whose row moved up) or kept with a message (the move does not
// happen). The selection shows where the dataset is.
void TestDBGrid::abandonedMoveSnapsBack_data()
{
    QTest::addColumn<bool>("removeSilently");
    QTest::newRow("untouched new record removed") << true;
    QTest::newRow("save refused with a message") << false;
}

// The click first makes the dataset save the new record, and BeforePost refuses in one of two
// ways. Afterwards the selection and the current index must match the dataset's row, whether or
// not the move took place.
void TestDBGrid::abandonedMoveSnapsBack()
{
    QFETCH(bool, removeSilently);
    TTable &checks = m_fixture->Checks;
    // As the register does: the preset type marks a new record as changed.
    checks.AfterInsert = [](TDataSet &dataSet) {
        dataSet.FieldByName(QStringLiteral("Scheck_art"))->SetAsInteger(1);
    };
    checks.BeforePost = [removeSilently](TDataSet &dataSet) {
        if (removeSilently) {
            // Delete on a new record drops it, and EAbort then ends the save without a message.
            // The click has to go on to its target all the same.
            dataSet.Delete();
            throw EAbort();
        }
        // An ordinary exception keeps the new record in dsInsert, puts its text into the error box
        // and stops the move.
        throw Exception(QStringLiteral("Scheck nicht gespeichert"));
    };
    m_fixture->GoToNumber(20);
    checks.Insert(); // row 1, before check 20
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    QCOMPARE(selectedRow(*m_grid), 1);

    // With the new record in row 1 the rows are 10, new, 20, 30, 40, so check 30 is row 3 at the
    // time of the click.
    const QRect target = m_grid->visualRect(m_grid->GridModel()->index(3, 0)); // check 30
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, target.center());

    QCOMPARE(selectedRow(*m_grid), checks.CurrentRow());
    QCOMPARE(m_grid->currentIndex().row(), checks.CurrentRow());
    if (removeSilently) {
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(checks.State(), TDataSetState::dsBrowse);
        QCOMPARE(m_grid->GridModel()->rowCount(), 4);
        QCOMPARE(m_fixture->CurrentNumber(), 30);
        // Once the new record is gone, check 30 is row 2. Going to the row number that was clicked
        // would end on check 40.
        QCOMPARE(selectedRow(*m_grid), 2);
    } else {
        QVERIFY(m_fixture->CurrentNumber() != 30);
        QCOMPARE(m_errors, QStringList{QStringLiteral("Scheck nicht gespeichert")});
        QCOMPARE(checks.State(), TDataSetState::dsInsert);
        QCOMPARE(selectedRow(*m_grid), 1);
        // The Down key is refused the same way.
        QTest::keyClick(m_grid.get(), Qt::Key_Down);
        QCOMPARE(selectedRow(*m_grid), 1);
        QCOMPARE(m_errors.size(), 2);
    }
}

// Tab and Shift+Tab walk through the cells and over the row ends, and the dataset follows. The
// line edit is there as a place the focus could wrongly go to.
void TestDBGrid::tabStaysInTheGrid()
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    m_grid->setParent(&window);
    // The window would delete the grid as its child, but m_grid owns it. Declared after the
    // window, the guard runs before the window is destroyed, also on the early return below.
    const auto release = qScopeGuard([this] { m_grid->setParent(nullptr); });
    other->move(0, 310);
    window.resize(600, 340);
    window.show();
    if (!testsupport::waitForActive(&window, QStringLiteral("the window of the grid and the line edit")))
        return;
    m_fixture->Checks.Last();
    m_grid->setFocus();
    QVERIFY(m_grid->hasFocus());
    const int columns = m_grid->GridModel()->columnCount();
    // Shift+Tab from the first cell of the last row goes to the row above.
    QTest::keyClick(m_grid.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Going back from the first cell of row 3 leads to the last cell of row 2, which is check 30.
    QCOMPARE(m_grid->currentIndex(), m_grid->GridModel()->index(2, columns - 1));
    QCOMPARE(m_fixture->CurrentNumber(), 30);
    // Tab back to the last row and through its cells; at the last cell the
    // focus stays.
    for (int i = 0; i < columns + 3; ++i)
        QTest::keyClick(m_grid.get(), Qt::Key_Tab);
    QVERIFY(m_grid->hasFocus());
    // There are nine presses for six columns: one to get back to row 3, five to reach its last
    // cell, and three more that must change nothing.
    QCOMPARE(m_grid->currentIndex(), m_grid->GridModel()->index(3, columns - 1));
    QCOMPARE(m_fixture->CurrentNumber(), 40);
}

// Off (the register): typing changes nothing. On: typing opens the cell's
// editor and starts editing; Enter writes the text, a refused one is shown
// and stays out of the field; Escape drops the record's changes; a save
// takes the open editor's text, and a refused one stops it.
void TestDBGrid::editingInPlace()
{
    m_grid->show();
    if (!testsupport::waitForActive(m_grid.get(), QStringLiteral("the grid")))
        return;
    m_fixture->GoToNumber(20);
    m_grid->setFocus();
    // The focus widget is looked up anew for each character, because the first one opens an editor
    // and the following ones have to go there.
    auto typed = [](const char *text) {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
    };
    typed("7");
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsBrowse);
    QVERIFY(m_grid->hasFocus());

    m_grid->SetEditing(true);
    // Art is calculated, so there is no stored value to edit, even with editing switched on.
    QVERIFY(!(m_grid->GridModel()->flags(m_grid->GridModel()->index(1, 3)) & Qt::ItemIsEditable)); // Art
    // The "x" opens the editor on Schecknummer. It is accepted there as text and refused only when
    // it is to become a number.
    typed("x");
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsEdit);
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate hands the text in afterwards
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QStringLiteral("Schecknummer")), qPrintable(m_errors.first()));
    // The refused text must not touch the field, so check 20 keeps its number.
    QCOMPARE(m_fixture->CurrentNumber(), 20);

    typed("25");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Enter has written 25 into the field only. The record is still unsaved, which is why Escape
    // can bring back 20.
    QCOMPARE(m_fixture->CurrentNumber(), 25);
    QCOMPARE(cell(*m_grid, 1, QStringLiteral("Schecknummer")), QStringLiteral("25"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsBrowse);
    QCOMPARE(m_fixture->CurrentNumber(), 20);
    QCOMPARE(m_fixture->StoredNumbers(), (QList<int>{10, 20, 30, 40}));

    typed("y");
    // Post fetches the text of the open editor first. Since "y" is no number, the exception goes
    // to the caller and the record stays in editing.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_fixture->Checks.Post());
    QCOMPARE(m_fixture->Checks.State(), TDataSetState::dsEdit);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(QStringLiteral("2"));
    m_fixture->Checks.Post();
    // Check 20 has become 2 and now sorts before check 10.
    QCOMPARE(m_fixture->StoredNumbers(), (QList<int>{2, 10, 30, 40}));
    // The refused Post threw to its caller and added nothing to the error box; the one message is
    // from the "x" earlier.
    QCOMPARE(m_errors.size(), 1);
}

// The grid's hook gets character keys, Return included, and may swallow one by setting it to the
// null character. Down carries no character and does not appear in the list, but it still moves
// the dataset.
void TestDBGrid::keyPressHook()
{
    m_grid->show();
    if (!testsupport::waitForActive(m_grid.get(), QStringLiteral("the grid")))
        return;
    QList<ushort> seen;
    m_grid->OnKeyPress = [&](QChar &key) {
        seen.append(key.unicode());
        if (key == u'x')
            key = QChar(0);
    };
    QTest::keyClick(m_grid.get(), Qt::Key_Return);
    QTest::keyClick(m_grid.get(), Qt::Key_X);
    QTest::keyClick(m_grid.get(), Qt::Key_Down); // no character
    QCOMPARE(seen, (QList<ushort>{13, u'x'}));
    // Letters do not search the grid.
    QTest::keyClick(m_grid.get(), Qt::Key_S);
    // Down went from check 10 to 20, and the "S" must not have moved it any further.
    QCOMPARE(m_fixture->CurrentNumber(), 20);
}

void TestDBGrid::ctrlDelete_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QList<int>>("remaining");
    QTest::newRow("OK deletes") << true << QList<int>{10, 30, 40};
    QTest::newRow("Abbrechen keeps it") << false << QList<int>{10, 20, 30, 40};
}

// The deletion depends on the reply alone. Either way the file, the number of rows in the grid and
// the selection have to agree afterwards.
void TestDBGrid::ctrlDelete()
{
    QFETCH(bool, answer);
    QFETCH(QList<int>, remaining);
    m_answer = answer;
    m_fixture->GoToNumber(20);
    QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    // Comparing the whole list also makes sure that the question came only once.
    QCOMPARE(m_questions, QStringList{QStringLiteral("Datensatz löschen?")});
    QCOMPARE(m_fixture->StoredNumbers(), remaining);
    // After OK three rows are left, after Abbrechen four.
    QCOMPARE(m_grid->GridModel()->rowCount(), remaining.size());
    QCOMPARE(selectedRow(*m_grid), m_fixture->Checks.CurrentRow());
    // Delete alone deletes nothing.
    QTest::keyClick(m_grid.get(), Qt::Key_Delete);
    QCOMPARE(m_questions.size(), 1);
}

// Nothing to delete: no question; a pending new record is only dropped.
void TestDBGrid::ctrlDeleteOnEmptyTable()
{
    // An empty list of rows leaves the check table without a record; the type table is filled as
    // usual.
    BoundFixture empty(QList<FixtureCheck>{});
    m_grid->SetDataSource(&empty.CheckSource);
    QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(m_questions.isEmpty());
    QVERIFY(m_errors.isEmpty());
    // The pending record gives the grid one row although nothing is stored, so there is now
    // something to ask about.
    empty.Checks.Append();
    QCOMPARE(m_grid->GridModel()->rowCount(), 1);
    QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_questions.size(), 1);
    // Dropping the new record ends dsInsert, and the table is empty again.
    QCOMPARE(empty.Checks.State(), TDataSetState::dsBrowse);
    QCOMPARE(m_grid->GridModel()->rowCount(), 0);
    // The local fixture is destroyed at the end of this method, while the grid lives until
    // cleanup. It has to let go of the source before that.
    m_grid->SetDataSource(nullptr);
}

// The value holds red in its lowest byte and blue in its highest, the reverse of the usual
// 0xRRGGBB: 0x0000FF is red and 0xFF0000 blue. Grey has three equal bytes and would not show a
// mix-up. The row with -6 expects the palette's Base colour instead.
void TestDBGrid::cellColour_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("dark grey") << qint32(0x808080) << QColor(0x80, 0x80, 0x80);
    QTest::newRow("red in the lowest byte") << qint32(0x0000FF) << QColor(0xFF, 0, 0);
    QTest::newRow("blue in the highest") << qint32(0xFF0000) << QColor(0, 0, 0xFF);
    QTest::newRow("system window colour") << qint32(-6) << QGuiApplication::palette().color(QPalette::Base);
}

void TestDBGrid::cellColour()
{
    QFETCH(qint32, value);
    QFETCH(QColor, expected);
    m_grid->SetColor(value);
    // Color returns the number as it was set, -6 included, not the colour it was turned into.
    QCOMPARE(m_grid->Color(), value);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    // Below the last row the viewport shows the bare cell colour.
    const QImage image = m_grid->viewport()->grab().toImage();
    // The point is five pixels above the lower edge in the middle, below the four rows, so neither
    // text nor the selection lies over it.
    QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() - 5)), expected);
}

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
