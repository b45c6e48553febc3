// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its menus, toolbar and bars, where each command and
// function key goes, the status bar, the colour schemes, the help and the
// about box, and the start and the end with the settings file.
#include "base/errors.h"
#include "ui/formscaling.h"
#include "ui/tcolor.h"
#include "boundwidgets/dbgrid.h"
#include "shell/aboutbox.h"
#include "shell/hauptfenster.h"
#include "shell/helpwindow.h"
#include "shell/hints.h"
#include "shell/messageboxes.h"

#include "support/files.h"
#include "support/windows.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace testsupport;

namespace {

// A text field that remembers the keys it received.
class KeyRecorder : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Holds the keys in order of arrival, with repeats. A key that a menu shortcut takes is not
    // delivered as a key press, so its absence here shows that the shortcut won.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Noted before the base class sees the event, so function keys that a line edit has no use
        // for are recorded too.
        keys << event->key();
        QLineEdit::keyPressEvent(event);
    }
};

// A main window with every hook recording its call, the grid, the type list
// and the date field standing in for the bound widgets, and the program
// directory in a temporary directory.
struct Fixture {
    // Declared before the window, so it is destroyed after it: members go in reverse order, and
    // the settings file and help document stay in place for as long as the window lives.
    QTemporaryDir programDir;
    // The hooks append to this list and tests compare it as a whole, so a missing, doubled or
    // misplaced call fails. Showing the window adds its own entries, and tests that look at later
    // calls clear the list first.
    QStringList calls;
    QString order = QStringLiteral("Ausstelldatum"); // what the register shows
    QList<MessageBoxRequest> boxes;
    // The default refuses a question. A test that wants the window to close has to set Ja before
    // it closes it.
    MessageBoxAnswer answer = MessageBoxAnswer::Nein;
    // Takes the place of the real boxes, which would wait for a user. The lambda reads the answer
    // when a box is asked for, so a test can change it at any time before that. Boxes that are not
    // questions get Ok.
    ScopedMessageBoxResponder responder{[this](const MessageBoxRequest &request) {
        boxes << request;
        return request.kind == MessageBoxKind::Question ? answer : MessageBoxAnswer::Ok;
    }};
    // The hooks stored in this window capture the fixture, so the window must go before the
    // members they write to. It is declared after them for that reason.
    std::unique_ptr<THauptfenster> window;
    // This pointer and the next two do not own their widgets. The widgets are children of panels
    // in the window and go with it, so pointers copied by a test are stale once create() has run
    // again.
    TDBGrid *grid = nullptr;
    KeyRecorder *dateEdit = nullptr;
    QComboBox *lookup = nullptr;

    Fixture() { create(); }

    // Runs once from the constructor and again when a test plays a restart. The new window is
    // built before the assignment destroys the old one. The recorded calls and boxes, the answer
    // and the program directory carry over, which is how a second start finds the settings of the
    // first.
    void create()
    {
        window = std::make_unique<THauptfenster>();
        THauptfenster &w = *window;
        HauptfensterHooks &h = w.hooks();
        // Makes one recording hook per name. The inner lambda holds its own copy of the name,
        // since the hook outlives this function.
        auto record = [this](const QString &name) { return [this, name] { calls << name; }; };
        h.createCheckbook = record(QStringLiteral("createCheckbook"));
        h.openCheckbook = record(QStringLiteral("openCheckbook"));
        // Logs the field and also makes it the order that checkOrder reports. A click on
        // SpeedButton2 gives "order:Schecknummer" in the list, and the next question for the order
        // is answered with Schecknummer.
        h.setCheckOrder = [this](const QString &field) {
            calls << QStringLiteral("order:") + field;
            order = field;
        };
        h.checkOrder = [this] { return order; };
        h.showSums = record(QStringLiteral("showSums"));
        h.showOverview = record(QStringLiteral("showOverview"));
        h.showBooking = record(QStringLiteral("showBooking"));
        h.showChart = record(QStringLiteral("showChart"));
        h.search = record(QStringLiteral("search"));
        h.showPrinting = record(QStringLiteral("showPrinting"));
        h.designLayout = record(QStringLiteral("designLayout"));
        h.showCheckTypes = record(QStringLiteral("showCheckTypes"));
        h.deleteCheck = record(QStringLiteral("deleteCheck"));
        h.insertCheck = record(QStringLiteral("insertCheck"));
        h.appendCheck = record(QStringLiteral("appendCheck"));
        // Logs the directory, so a test can see which checkbook was chosen and that it was bound
        // before a check was appended. No table is opened, which lets empty files serve as
        // checkbooks.
        h.bindCheckbook = [this](const QString &dir) { calls << QStringLiteral("bind:") + dir; };
        const QString dir = programDir.path();
        // Points both directories at the temporary directory, so that settings are read and
        // written there and a start without a usable last checkbook binds that same directory.
        h.setProgramDirectory = [dir](AppState &state) {
            state.programDirectory = dir;
            state.checkbookDirectory = dir;
        };

        grid = new TDBGrid;
        w.PlaceGrid(grid);
        // The entry row has no bound widgets of its own here, so plain ones are placed at fixed
        // positions. They become children of Panel2, which deletes them with the window.
        dateEdit = new KeyRecorder(w.Panel2);
        dateEdit->setGeometry(5, 25, 90, 23);
        lookup = new QComboBox(w.Panel2);
        lookup->setGeometry(458, 25, 90, 23);
        // The window reaches the two fields through these members: F3 moves the focus to the list,
        // and the start puts it into the date field. They must be set before the window is shown.
        w.DateEdit1 = dateEdit;
        w.DBLookupCombo1 = lookup;
    }

    // Shows the window, which runs its show handler, and waits until it has
    // the keyboard; false when it did not (the failure is reported).
    bool showAndActivate(Where at = Where::current())
    {
        window->show();
        return waitForActive(window.get(), QStringLiteral("the main window"), at);
    }

    // Works for reading and for writing: tests put a file here before the show and read it back
    // after the close.
    QString settingsFile() const { return programDir.filePath(QStringLiteral("TALVERO.CFG")); }

    // Creates the directory with any missing parents and puts an empty file into it. The name can
    // be given in another case, as the row with small letters does.
    void makeCheckbook(const QString &dir, const QString &fileName = QStringLiteral("SCHECK.DB"))
    {
        QDir().mkpath(dir);
        writeFile(QDir(dir).filePath(fileName), QByteArray());
    }
};

// Reads the colour from the palette the cells are painted with, as a check that does not rely on
// what the grid reports through Color().
QColor CellColor(QWidget *grid)
{
    return grid->palette().color(QPalette::Base);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first to fill the table of the test with the same name. Tests that need a window build their own
// Fixture, so they pass no state on to each other.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frame()
    {
        Fixture f;
        THauptfenster &w = *f.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Talvero 97"));
        QCOMPARE(w.size(), QSize(ScaleToScreen(763, ScreenPixelsPerInch()), ScaleToScreen(447, ScreenPixelsPerInch())));
        QCOMPARE(w.SpeedPanel->height(), 36);
        QCOMPARE(w.Panel1->height(), 35);
        QCOMPARE(w.Panel2->height(), 53);
        QCOMPARE(w.StatusBar->height(), 22);
        QVERIFY(w.StatusBar->text().isEmpty());
        QCOMPARE(w.DBNavigator1Box->geometry(), QRect(11, 5, 193, 25));
        QCOMPARE(w.DBNavigator2Box->geometry(), QRect(225, 5, 221, 25));
        QCOMPARE(w.Label1->text(), QStringLiteral("Farbschema"));
        QCOMPARE(w.ComboBox1->x(), 565);
        QCOMPARE(w.ComboBox1->width(), 145);
        QCOMPARE(w.ComboBox1->count(), 3);
        QCOMPARE(w.ComboBox1->itemText(0), QStringLiteral("Windows (hell)"));
        QCOMPARE(w.ComboBox1->itemText(1), QStringLiteral("hellgrau (mittel)"));
        QCOMPARE(w.ComboBox1->itemText(2), QStringLiteral("dunkelgrau (dunkel)"));
        QCOMPARE(w.ComboBox1->currentIndex(), 0);
        // The state agrees with the first entry of the scheme box, whose colour value is -6.
        QCOMPARE(w.appState().gridColour, -6);
        QCOMPARE(f.grid->parentWidget(), w.Panel3);

        // Top to bottom: toolbar, navigator bar, grid, entry row, status bar.
        w.show();
        // The layout places the bars when the window is shown, so positions are compared after
        // this point.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.SpeedPanel->y() < w.Panel1->y());
        QVERIFY(w.Panel1->y() < w.Panel3->y());
        QVERIFY(w.Panel3->y() < w.Panel2->y());
        // y() is relative to a widget's own parent, so the status bar is mapped into the central
        // widget to make its position comparable with the panels.
        const QRect status(w.StatusBar->mapTo(w.centralWidget(), QPoint(0, 0)), w.StatusBar->size());
        QVERIFY(w.Panel2->y() < status.y());
        // QRect::bottom() is the last row inside the rectangle, hence the minus 1: in a central
        // widget 400 high, a bar 22 high that ends flush starts at 378 and has its bottom at 399.
        QCOMPARE(status.bottom(), w.centralWidget()->height() - 1);
        // Its right part, right of the hints, names the checkbook bound at
        // the start.
        QVERIFY(w.StatusBarRight->isVisible());
        // No settings file exists in this fixture, so the start falls back to the program
        // directory and binds that.
        QCOMPARE(w.StatusBarRight->text(), f.programDir.path());
        QVERIFY(w.StatusBarRight->x() > w.StatusBar->x());
    }

    void menuBar()
    {
        Fixture f;
        QStringList titles;
        const QList<QAction *> menus = f.window->menuBar()->actions();
        for (const QAction *menu : menus)
            titles << menu->text();
        // The list is compared as a whole, so order, number and the marked access keys count as
        // well as the words.
        QCOMPARE(titles, (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Scheckreihenfolge"),
                                      QStringLiteral("&Auswertungen"), QStringLiteral("&Drucken"),
                                      QStringLiteral("&Einstellung"), QStringLiteral("&Hilfe")}));
    }

    // The menu and item columns hold object names, by which the test finds them in the window. The
    // item also names the row, so a failure points at the entry. An item that is renamed in the
    // window must be renamed here.
    void menuItems_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        // The defaults describe a plain command: no status text, not checkable, no mark. Rows
        // spell out only what differs from that.
        auto row = [](const char *menu, const char *item, const QString &caption, QKeySequence key,
                      const QString &status = QString(), bool checkable = false, bool checked = false) {
            QTest::newRow(item) << QString::fromLatin1(menu) << QString::fromLatin1(item) << caption << key
                                << status << checkable << checked;
        };
        row("DateiMenu", "Neu1", QStringLiteral("&Neues Scheckbuch anlegen..."), QKeySequence(Qt::CTRL | Qt::Key_N));
        row("DateiMenu", "OpenItem", QStringLiteral("&Öffnen..."), QKeySequence(Qt::CTRL | Qt::Key_O),
            QStringLiteral("Datei öffnen"));
        row("DateiMenu", "CsvExportItem", QStringLiteral("Als &CSV exportieren..."), QKeySequence(),
            QStringLiteral("Schecks als CSV-Datei speichern"));
        row("DateiMenu", "ExitItem", QStringLiteral("&Beenden"), QKeySequence(Qt::ALT | Qt::Key_X),
            QStringLiteral("Anwendung verlassen"));
        // The two order items are checkable, and the date order carries the mark in a window that
        // has not been shown yet.
        row("ScheckreihenfolgeMenu", "nachDatum1", QStringLiteral("nach &Datum"), QKeySequence(Qt::Key_F11),
            QString(), true, true);
        row("ScheckreihenfolgeMenu", "nachSchecknummer1", QStringLiteral("nach &Schecknummer"),
            QKeySequence(Qt::Key_F12), QString(), true, false);
        row("AuswertungenMenu", "SummenderoffenenSchecks1", QStringLiteral("Summen der &Schecks..."),
            QKeySequence(Qt::Key_F6));
        row("AuswertungenMenu", "SummederScheckarten1", QStringLiteral("Summen und Scheck&arten..."),
            QKeySequence(Qt::Key_F7));
        row("AuswertungenMenu", "Scheckbuchen2", QStringLiteral("Scheck &buchen..."), QKeySequence(Qt::CTRL | Qt::Key_B));
        row("AuswertungenMenu", "Diagramm1", QStringLiteral("&Diagramm..."), QKeySequence(Qt::CTRL | Qt::Key_F6),
            QStringLiteral("Schecks je Monat und Scheckart als Diagramm"));
        row("AuswertungenMenu", "Suchen1", QStringLiteral("&Suchen..."), QKeySequence(Qt::CTRL | Qt::Key_F),
            QStringLiteral("Schecks in der Liste suchen"));
        row("DruckenMenu", "Scheckbersichtdrucken1", QStringLiteral("Scheckübersicht &drucken..."),
            QKeySequence(Qt::Key_F8));
        row("DruckenMenu", "Ausdruckanpassen1", QStringLiteral("&Ausdruck anpassen..."),
            QKeySequence(Qt::CTRL | Qt::Key_A));
        row("EinstellungMenu", "mglicheScheckarten1", QStringLiteral("mögliche &Scheckarten..."),
            QKeySequence(Qt::Key_F9));
        // The object name speaks of off, the caption of on. The caption decides: a set mark means
        // that the toolbar is shown, and the same holds for the navigator bar in the next row.
        row("EinstellungMenu", "Werkzeugleisteausgeschaltet1", QStringLiteral("&Werkzeugleiste eingeschaltet"),
            QKeySequence(Qt::SHIFT | Qt::Key_F1), QString(), true, true);
        row("EinstellungMenu", "Datenbanksteuerungaus1", QStringLiteral("&Datenbanksteuerung eingeschaltet"),
            QKeySequence(Qt::SHIFT | Qt::Key_F2), QString(), true, true);
        row("HilfeMenu", "Hilfe1", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1));
        row("HilfeMenu", "About1", QStringLiteral("&Info..."), QKeySequence(Qt::CTRL | Qt::Key_I));
    }
    // Every item in its menu, in table order, with caption, shortcut, the
    // status text of its hint and its check mark at start.
    void menuItems()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, statusText);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        Fixture f;
        auto *m = f.window->findChild<QMenu *>(menu);
        QVERIFY(m);
        auto *action = f.window->findChild<QAction *>(item);
        // Checked before use, since findChild returns null when no action has this name, and the
        // lines below would then crash instead of failing the row.
        QVERIFY(action);
        // findChild searches the whole window, so finding the action does not yet show that it
        // sits in the expected menu.
        QVERIFY(m->actions().contains(action));
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->statusTip(), statusText);
        QCOMPARE(action->isCheckable(), checkable);
        QCOMPARE(action->isChecked(), checked);
    }

    // Within each menu the items stand in table order with a separator line
    // between each two.
    void menuOrderAndSeparators()
    {
        Fixture f;
        THauptfenster &w = *f.window;
        const QList<QPair<QMenu *, QList<QAction *>>> menus{
            {w.DateiMenu, {w.Neu1, w.OpenItem, w.CsvExportItem, w.ExitItem}},
            {w.ScheckreihenfolgeMenu, {w.nachDatum1, w.nachSchecknummer1}},
            {w.AuswertungenMenu, {w.SummenderoffenenSchecks1, w.SummederScheckarten1, w.Scheckbuchen2, w.Diagramm1,
                                  w.Suchen1}},
            {w.DruckenMenu, {w.Scheckbersichtdrucken1, w.Ausdruckanpassen1}},
            {w.EinstellungMenu, {w.mglicheScheckarten1, w.Werkzeugleisteausgeschaltet1, w.Datenbanksteuerungaus1}},
            {w.HilfeMenu, {w.Hilfe1, w.About1}},
        };
        for (const auto &[menu, items] : menus) {
            const QList<QAction *> actions = menu->actions();
            // n items need n - 1 lines between them, which makes 2n - 1 actions: the four items of
            // the file menu give 7, the two of the order menu give 3.
            QCOMPARE(actions.size(), 2 * items.size() - 1);
            for (qsizetype i = 0; i < actions.size(); ++i) {
                // Items stand at even positions, so position 4 holds item 2, and odd positions
                // hold separators. The size check above keeps i / 2 within the list.
                if (i % 2 == 0)
                    QCOMPARE(actions.at(i), items.at(i / 2));
                else
                    QVERIFY2(actions.at(i)->isSeparator(), qPrintable(menu->title()));
            }
        }
        const QList<QAction *> popup = w.PopupMenu1->actions();
        QCOMPARE(popup.size(), 3);
        QCOMPARE(popup.at(0)->text(), QStringLiteral("Scheck &buchen"));
        QVERIFY(popup.at(1)->isSeparator());
        QCOMPARE(popup.at(2)->text(), QStringLiteral("Scheck &löschen"));
    }

    // The buttons are 25 wide, which makes the x values form groups: 10 and 35 touch, while 35 +
    // 25 = 60 leaves a gap of 10 before the next pair at 70. A button that is moved or added
    // shifts these numbers.
    void toolbarButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("statusText");
        auto row = [](const char *name, int x, const QString &tip, const QString &status) {
            QTest::newRow(name) << QString::fromLatin1(name) << x << tip << status;
        };
        row("SpeedButton8", 10, QStringLiteral("Neues Scheckbuch anlegen"), QStringLiteral("Neues Scheckbuch anlegen"));
        // A tool tip with an empty status text, the result of a hint that ends in a bar. The exit
        // button has the same form.
        row("OpenBtn", 35, QStringLiteral("Öffnen"), QString());
        row("SpeedButton1", 70, QStringLiteral("nach Datum sortiert"), QStringLiteral("nach Datum sortiert"));
        row("SpeedButton2", 95, QStringLiteral("nach Schecknummer sortiert"),
            QStringLiteral("nach Schecknummer sortiert"));
        row("SpeedButton3", 130, QStringLiteral("Summen bestimmen"), QStringLiteral("Summen bestimmen"));
        row("SpeedButton4", 155, QStringLiteral("Scheckübersicht nach Scheckart"),
            QStringLiteral("Scheckübersicht nach Scheckart"));
        row("SpeedButton5", 190, QStringLiteral("Scheckliste drucken"), QStringLiteral("Scheckliste drucken"));
        row("SpeedButton6", 225, QStringLiteral("mögliche Scheckarten einstellen"),
            QStringLiteral("mögliche Scheckarten einstellen"));
        row("SpeedButton7", 265, QStringLiteral("Scheck buchen"), QStringLiteral("Scheck buchen"));
        row("ExitBtn", 402, QStringLiteral("Beenden"), QString());
    }
    // Place, size, picture, and the two halves of the hint: the tool tip,
    // and the status bar while the mouse rests over the button; leaving it
    // for the bare toolbar clears the status bar.
    void toolbarButtons()
    {
        QFETCH(QString, name);
        QFETCH(int, x);
        QFETCH(QString, toolTip);
        QFETCH(QString, statusText);
        Fixture f;
        THauptfenster &w = *f.window;
        auto *button = w.SpeedPanel->findChild<QToolButton *>(name);
        QVERIFY(button);
        QCOMPARE(button->geometry(), QRect(x, 6, 25, 25));
        QCOMPARE(button->toolTip(), toolTip);
        QVERIFY(!button->icon().isNull());
        // A QIcon made from a file name is not null even when the file does not exist, so the
        // picture is rendered once to show that it is there.
        QVERIFY(!button->icon().pixmap(20, 20).isNull());

        // Puts a stale text into the bar. Without it, the rows that expect an empty status text
        // would pass even if the enter event did nothing.
        w.ShowHint(QStringLiteral("vorher"));
        QEvent enter(QEvent::Enter);
        // The event is sent directly and handled before the call returns, so the test needs
        // neither a real mouse nor a visible window.
        QCoreApplication::sendEvent(button, &enter);
        QCOMPARE(w.StatusBar->text(), statusText);
        // Set again so that the empty text after the leave event is the work of that event and not
        // left over from the enter event.
        w.ShowHint(QStringLiteral("vorher"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        QCOMPARE(w.StatusBar->text(), QString());
    }

    void hintParts_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shortPart");
        QTest::addColumn<QString>("longPart");
        QTest::newRow("no bar: both parts whole") << QStringLiteral("Scheck buchen") << QStringLiteral("Scheck buchen")
                                                  << QStringLiteral("Scheck buchen");
        QTest::newRow("bar at the end: no status text") << QStringLiteral("Öffnen|") << QStringLiteral("Öffnen")
                                                        << QString();
        QTest::newRow("bar at the start: no tool tip") << QStringLiteral("|Lang") << QString() << QStringLiteral("Lang");
        QTest::newRow("only the first bar splits") << QStringLiteral("a|b|c") << QStringLiteral("a")
                                                   << QStringLiteral("b|c");
        // QString compares a null string and an empty one as equal, so the functions may return
        // either.
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void hintParts()
    {
        QFETCH(QString, hint);
        QFETCH(QString, shortPart);
        QFETCH(QString, longPart);
        QCOMPARE(GetShortHint(hint), shortPart);
        QCOMPARE(GetLongHint(hint), longPart);
    }

    // A control without a hint shows the hint of the nearest enclosing
    // control that has one; a control given only a tool tip shows that.
    void enclosingHints()
    {
        Fixture f;
        THauptfenster &w = *f.window;
        auto *outer = new QFrame(w.Panel2);
        // Only the outer frame gets a hint. The inner one has none and has to find it by going up
        // through its parents.
        SetHint(outer, QStringLiteral("Kurz|Lang erklärt"));
        auto *inner = new QFrame(outer);
        auto *tipOnly = new QLabel(w.Panel2);
        // Set past SetHint, as a plain Qt tool tip. It has no bar to split it, so the whole text
        // goes to the status bar.
        tipOnly->setToolTip(QStringLiteral("Nur der Tipp"));
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);

        QCoreApplication::sendEvent(inner, &enter);
        QCOMPARE(w.StatusBar->text(), QStringLiteral("Lang erklärt"));
        QCoreApplication::sendEvent(tipOnly, &enter);
        QCOMPARE(w.StatusBar->text(), QStringLiteral("Nur der Tipp"));
        // Panel3 and the widgets around it carry no hint, so the search ends with nothing and the
        // previous text has to go.
        QCoreApplication::sendEvent(w.Panel3, &enter);
        QCOMPARE(w.StatusBar->text(), QString());
        QCoreApplication::sendEvent(inner, &enter);
        // Leaving the inner frame means entering the outer one, whose hint must show. Clearing the
        // bar on each leave event would fail here. Leaving the outer frame leads to Panel2, which
        // has no hint, and there the bar becomes empty.
        QCoreApplication::sendEvent(inner, &leave);
        QCOMPARE(w.StatusBar->text(), QStringLiteral("Lang erklärt"));
        QCoreApplication::sendEvent(outer, &leave);
        QCOMPARE(w.StatusBar->text(), QString());
    }

    // Highlighting a menu item puts the status half of its hint into the
    // status bar, an empty text for an item without hint.
    void menuHints()
    {
        Fixture f;
        THauptfenster &w = *f.window;
        if (!f.showAndActivate())
            return;
        // Opened from the menu bar, as the user opens it.
        w.menuBar()->setActiveAction(w.DateiMenu->menuAction());
        QVERIFY(QTest::qWaitForWindowExposed(w.DateiMenu));
        w.DateiMenu->setActiveAction(w.OpenItem);
        QCOMPARE(w.StatusBar->text(), QStringLiteral("Datei öffnen"));
        // Chosen right after an item with a status text, so that a text left standing would be
        // noticed.
        w.DateiMenu->setActiveAction(w.Neu1);
        QCOMPARE(w.StatusBar->text(), QString());
        w.DateiMenu->setActiveAction(w.ExitItem);
        QCOMPARE(w.StatusBar->text(), QStringLiteral("Anwendung verlassen"));
        // An open menu holds mouse and keyboard input, so it is closed before the test ends.
        w.DateiMenu->hide();
    }

    // Commands that can be given in more than one way have a row for each way with the same
    // expected call. Booking has three: the menu item, the button and the pop-up item. The order
    // rows carry the prefix that the fixture's setCheckOrder hook adds.
    void commandRouting_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *control, const char *expected) {
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromLatin1(expected);
        };
        row("Neu1", "createCheckbook");
        row("SpeedButton8", "createCheckbook");
        row("OpenItem", "openCheckbook");
        row("OpenBtn", "openCheckbook");
        row("nachDatum1", "order:Ausstelldatum");
        row("SpeedButton1", "order:Ausstelldatum");
        row("nachSchecknummer1", "order:Schecknummer");
        row("SpeedButton2", "order:Schecknummer");
        row("SummenderoffenenSchecks1", "showSums");
        row("SpeedButton3", "showSums");
        row("SummederScheckarten1", "showOverview");
        row("SpeedButton4", "showOverview");
        row("Scheckbuchen2", "showBooking");
        row("SpeedButton7", "showBooking");
        row("Scheckbuchen1", "showBooking");
        row("Diagramm1", "showChart");
        row("Suchen1", "search");
        row("Scheckbersichtdrucken1", "showPrinting");
        row("SpeedButton5", "showPrinting");
        row("Ausdruckanpassen1", "designLayout");
        row("mglicheScheckarten1", "showCheckTypes");
        row("SpeedButton6", "showCheckTypes");
        row("Schecklschen1", "deleteCheck");
    }
    // Each menu item, toolbar button and pop-up item reaches its command and
    // only that one.
    void commandRouting()
    {
        QFETCH(QString, control);
        QFETCH(QString, expected);
        // The window is not shown, so the show handler has not bound a checkbook or appended a
        // check, and the list holds just what the command causes.
        Fixture f;
        // Menu and pop-up items are actions, toolbar entries are buttons. The name is looked up as
        // an action first, then as a button, and a name that fits neither fails the row.
        if (auto *action = f.window->findChild<QAction *>(control))
            action->trigger();
        else if (auto *button = f.window->findChild<QToolButton *>(control))
            button->click();
        else
            QFAIL("no such control");
        // Comparing the complete list also catches a command that is connected twice or that calls
        // a second hook.
        QCOMPARE(f.calls, QStringList{expected});
        QVERIFY(f.boxes.isEmpty());
    }

    // A command whose layer is not attached says so in the error box.
    void commandWithoutHook()
    {
        Fixture f;
        // Assigning nullptr empties the hook. The command has to test for that before calling,
        // since calling an empty std::function throws.
        f.window->hooks().showSums = nullptr;
        f.window->SummenderoffenenSchecks1->trigger();
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(int(f.boxes.at(0).kind), int(MessageBoxKind::Error));
        QCOMPARE(f.boxes.at(0).text, QStringLiteral("Dieser Befehl ist noch nicht verfügbar."));

        // So does the about command before an about box is handed over.
        f.boxes.clear();
        // The fixture leaves AboutBox unset, so this command has nothing to show and takes the
        // same way out as a missing hook.
        f.window->About1->trigger();
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.at(0).text, QStringLiteral("Dieser Befehl ist noch nicht verfügbar."));
    }

    // The marks name the order the register shows: the chosen one after a
    // change, also when an item is chosen twice, and the old one when the
    // table abandons the change.
    void orderMarks()
    {
        Fixture f;
        THauptfenster &w = *f.window;
        // The date order is already marked. Triggering a checkable action can turn its mark off,
        // so the window has to set the marks from the register's order afterwards rather than rely
        // on the toggle.
        w.nachDatum1->trigger();
        QVERIFY(w.nachDatum1->isChecked());
        QVERIFY(!w.nachSchecknummer1->isChecked());
        // The button has no mark of its own. It changes the order through the hook, and the marks
        // of the menu items follow what checkOrder then reports.
        w.SpeedButton2->click();
        QVERIFY(w.nachSchecknummer1->isChecked());
        QVERIFY(!w.nachDatum1->isChecked());
        w.nachSchecknummer1->trigger();
        QVERIFY(w.nachSchecknummer1->isChecked());

        // Throws before the fixture's order is changed, so checkOrder still reports Schecknummer
        // and the mark must return there. EAbort is the silent way to give up, which is why no box
        // may appear.
        w.hooks().setCheckOrder = [](const QString &) { throw EAbort(); };
        w.nachDatum1->trigger();
        QVERIFY(!w.nachDatum1->isChecked());
        QVERIFY(w.nachSchecknummer1->isChecked());
        QVERIFY(f.boxes.isEmpty());
    }

    // The two bar commands turn their mark over, set their flag and show or
    // hide their bar; hiding the navigator bar hides the colour scheme too.
    void barToggles()
    {
        Fixture f;
        THauptfenster &w = *f.window;
        if (!f.showAndActivate())
            return;
        // The mark, the flag in the state and the visible bar must change together. The flag is
        // what the settings file keeps at the end, so a bar hidden without it would be back at the
        // next start.
        w.Werkzeugleisteausgeschaltet1->trigger();
        QVERIFY(!w.Werkzeugleisteausgeschaltet1->isChecked());
        QVERIFY(!w.appState().toolbarShown);
        QVERIFY(!w.SpeedPanel->isVisible());
        QVERIFY(w.Panel1->isVisible());
        w.Werkzeugleisteausgeschaltet1->trigger();
        QVERIFY(w.Werkzeugleisteausgeschaltet1->isChecked());
        QVERIFY(w.appState().toolbarShown);
        QVERIFY(w.SpeedPanel->isVisible());

        // Taken in window coordinates while both bars are visible, as the reference for the grid
        // moving up when a bar disappears.
        const int gridTop = w.Panel3->mapTo(&w, QPoint(0, 0)).y();
        // Sent to whatever has the focus, as a real key press would be, so this goes through the
        // shortcut and not straight to the action.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2, Qt::ShiftModifier);
        QVERIFY(!w.Datenbanksteuerungaus1->isChecked());
        QVERIFY(!w.appState().navigatorShown);
        QVERIFY(!w.Panel1->isVisible());
        QVERIFY(!w.ComboBox1->isVisible());
        // The bar is hidden at once, but the layout moves the grid only when its event is handled,
        // so the check waits for it.
        QTRY_VERIFY(w.Panel3->mapTo(&w, QPoint(0, 0)).y() < gridTop);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2, Qt::ShiftModifier);
        QVERIFY(w.Datenbanksteuerungaus1->isChecked());
        QVERIFY(w.Panel1->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(!w.SpeedPanel->isVisible());
        QVERIFY(!w.Werkzeugleisteausgeschaltet1->isChecked());
    }

    // Each row gives the key with its modifiers, the widget that must have the focus afterwards,
    // the hooks called and whether the navigator bar is still shown. The focus always starts in
    // the date field, so "date" means that it did not move.
    void functionKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("navigatorShown");
        QTest::newRow("F2 focuses the grid") << int(Qt::Key_F2) << int(Qt::NoModifier) << QStringLiteral("grid")
                                             << QStringList() << true;
        QTest::newRow("Ctrl+F2 acts as F2") << int(Qt::Key_F2) << int(Qt::ControlModifier) << QStringLiteral("grid")
                                            << QStringList() << true;
        // Shift+F2 has its own menu item, which hides the navigator bar. The focus staying in the
        // date field shows that the plain F2 action did not run as well.
        QTest::newRow("Shift+F2 goes to its menu item only")
            << int(Qt::Key_F2) << int(Qt::ShiftModifier) << QStringLiteral("date") << QStringList() << false;
        QTest::newRow("F3 focuses the type list") << int(Qt::Key_F3) << int(Qt::NoModifier) << QStringLiteral("lookup")
                                                  << QStringList() << true;
        QTest::newRow("Alt+F3 acts as F3") << int(Qt::Key_F3) << int(Qt::AltModifier) << QStringLiteral("lookup")
                                           << QStringList() << true;
        QTest::newRow("F4 inserts through the navigator")
            << int(Qt::Key_F4) << int(Qt::NoModifier) << QStringLiteral("date")
            << QStringList{QStringLiteral("insertCheck")} << true;
        QTest::newRow("F5 appends") << int(Qt::Key_F5) << int(Qt::NoModifier) << QStringLiteral("date")
                                    << QStringList{QStringLiteral("appendCheck")} << true;
        QTest::newRow("Ctrl+F5 acts as F5") << int(Qt::Key_F5) << int(Qt::ControlModifier) << QStringLiteral("date")
                                            << QStringList{QStringLiteral("appendCheck")} << true;
        QTest::newRow("F6 is the sums command, not a function key")
            << int(Qt::Key_F6) << int(Qt::NoModifier) << QStringLiteral("date")
            << QStringList{QStringLiteral("showSums")} << true;
        // The two F6 commands differ only by the modifier, so this row would fail if the sums
        // command took the key without regard to Ctrl.
        QTest::newRow("Ctrl+F6 is the chart command, not the sums")
            << int(Qt::Key_F6) << int(Qt::ControlModifier) << QStringLiteral("date")
            << QStringList{QStringLiteral("showChart")} << true;
        QTest::newRow("F10 does nothing") << int(Qt::Key_F10) << int(Qt::NoModifier) << QStringLiteral("date")
                                          << QStringList() << true;
    }
    // The key handler sees the key before the focused control, runs once per
    // key, and leaves the key to the control as well.
    void functionKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        QFETCH(QStringList, calls);
        QFETCH(bool, navigatorShown);
        Fixture f;
        if (!f.showAndActivate())
            return;
        f.dateEdit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.dateEdit);
        // Showing the window has already logged the binding and the first appended check. Without
        // clearing, the F5 rows would see appendCheck twice.
        f.calls.clear();

        QTest::keyClick(f.dateEdit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QWidget *expectedFocus = focus == QStringLiteral("grid") ? static_cast<QWidget *>(f.grid)
            : focus == QStringLiteral("lookup")                  ? static_cast<QWidget *>(f.lookup)
                                                                 : static_cast<QWidget *>(f.dateEdit);
        // Waits for the focus, then compares the calls, so that a late focus change is not
        // mistaken for a missing one.
        QTRY_COMPARE(QApplication::focusWidget(), expectedFocus);
        QCOMPARE(f.calls, calls);
        QCOMPARE(f.window->appState().navigatorShown, navigatorShown);
        QVERIFY(f.boxes.isEmpty());
        // A menu shortcut never reaches the control; any other key does.
        const bool shortcut = key == Qt::Key_F6 || modifiers == Qt::ShiftModifier;
        // Of the keys in the table, F6 with or without Ctrl and anything with Shift are shortcuts.
        // Plain F2 is not, so the date field must have recorded it although the focus went to the
        // grid; Shift+F2 is, so it must be absent.
        QCOMPARE(f.dateEdit->keys.contains(key), !shortcut);
    }

    // A menu shortcut wins over the focused text field's own use of the key.
    void menuShortcutsBeforeTextFields()
    {
        Fixture f;
        if (!f.showAndActivate())
            return;
        f.dateEdit->setText(QStringLiteral("15.03.1997"));
        f.dateEdit->setFocus();
        // Starts without a selection, because the field's own Ctrl+A would select the text, and
        // that must be told apart from the menu command.
        f.dateEdit->deselect();
        f.calls.clear();
        QTest::keyClick(f.dateEdit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(f.calls, QStringList{QStringLiteral("designLayout")});
        QVERIFY(f.dateEdit->selectedText().isEmpty());
        // Other editing keys stay the field's.
        QTest::keyClick(f.dateEdit, Qt::Key_Home, Qt::ShiftModifier);
        // setText leaves the cursor at the end, so Shift+Home selects back over the whole date.
        // This shows that the field still handles keys with a modifier that no menu item claims.
        QCOMPARE(f.dateEdit->selectedText(), QStringLiteral("15.03.1997"));
        QCOMPARE(f.calls.size(), 1);
    }

    // Keys typed in a dialog above the main window stay in the dialog.
    void keysInDialogs()
    {
        Fixture f;
        if (!f.showAndActivate())
            return;
        f.calls.clear();
        // Created after the fixture and so destroyed before it. A child that is destroyed first
        // takes itself off its parent's list, so the window does not delete this stack object.
        TAboutBox about(f.window.get());
        // Noted inside the dialog and checked after it has closed: a failing QVERIFY in the lambda
        // would return from the lambda only and let the test go on.
        bool focusInDialog = false;
        if (!execWith(
                about,
                [&] {
                    about.OKButton->setFocus();
                    focusInDialog = QApplication::focusWidget() == about.OKButton;
                    QTest::keyClick(about.OKButton, Qt::Key_F5);
                    // These two keys leave traces of different kinds if they reach the main
                    // window: F5 would log appendCheck, F2 would move the focus to the grid. Both
                    // are checked below.
                    QTest::keyClick(about.OKButton, Qt::Key_F2);
                },
                QStringLiteral("the about box")))
            return;
        QVERIFY(focusInDialog);
        QVERIFY2(f.calls.isEmpty(), qPrintable(f.calls.join(u',')));
        QVERIFY(!f.grid->hasFocus());
    }

    // A function key whose layer fails shows the failure and the program
    // goes on.
    void functionKeyFailure()
    {
        Fixture f;
        if (!f.showAndActivate())
            return;
        // Replaced after the window was shown, since the show handler appends a check itself and
        // would already have raised this failure.
        f.window->hooks().appendCheck = [] { throw Exception(QStringLiteral("Schlüsselverletzung")); };
        f.dateEdit->setFocus();
        QTest::keyClick(f.dateEdit, Qt::Key_F5);
        // Exactly one box shows both that the exception was caught and that the handler did not
        // run a second time as the key travelled on to the parents.
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.at(0).text, QStringLiteral("Schlüsselverletzung"));
        QVERIFY(f.window->isVisible());
    }

    void functionKeyOnce_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("focused");
        QTest::newRow("a modal box in the handler") << QStringLiteral("modal") << true;
        QTest::newRow("the focus lost in the handler") << QStringLiteral("clearFocus") << true;
        QTest::newRow("no control has the focus") << QString() << false;
    }
    // A key that the focused control leaves travels up to the window as the
    // same event; the handler runs once for it, also when it took the focus
    // away meanwhile (the error box does), and once for each further press.
    void functionKeyOnce()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, focused);
        Fixture f;
        if (!f.showAndActivate())
            return;
        THauptfenster *w = f.window.get();
        // The replaced hook no longer writes to the fixture's list, so the runs are counted here.
        int appends = 0;
        // Set after the show, whose own call of appendCheck would otherwise count as a run.
        w->hooks().appendCheck = [&] {
            ++appends;
            if (meanwhile == QStringLiteral("modal")) {
                QDialog box(w);
                // Fires as soon as exec() runs its event loop and so closes the box from inside.
                // Started after exec() it would come too late, as exec() returns only when the box
                // is closed.
                QTimer::singleShot(0, &box, &QDialog::accept);
                box.exec();
            } else if (meanwhile == QStringLiteral("clearFocus") && QApplication::focusWidget()) {
                QApplication::focusWidget()->clearFocus();
            }
        };
        // Without a focused control the key goes to the window itself, which then has to handle it
        // without a control having seen it first.
        QWidget *target = w;
        if (focused) {
            f.dateEdit->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), f.dateEdit);
            target = f.dateEdit;
        } else if (QApplication::focusWidget()) {
            // The start put the focus into the date field, so it has to be taken away to reach the
            // state this row is about.
            QApplication::focusWidget()->clearFocus();
        }
        QTest::keyClick(target, Qt::Key_F5);
        QCOMPARE(appends, 1);
        // The second press goes where the focus is now, or to the window if the handler cleared
        // it. It must count again: whatever keeps one press from running twice may not swallow the
        // next press of the same key.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(w),
                        Qt::Key_F5);
        QCOMPARE(appends, 2);
    }

    void colourScheme_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QColor>("cells");
        QTest::newRow("Windows (hell)") << 0 << -6 << QApplication::palette().color(QPalette::Base);
        // The number is the same colour as the QColor beside it: 0xC0C0C0 is 192 * 65536 + 192 *
        // 256 + 192 = 12632256, and 0x808080 gives 8421504. With three equal parts the order of
        // red and blue makes no difference.
        QTest::newRow("hellgrau (mittel)") << 1 << 12632256 << QColor(0xC0, 0xC0, 0xC0);
        QTest::newRow("dunkelgrau (dunkel)") << 2 << 8421504 << QColor(0x80, 0x80, 0x80);
        // An index of -1 is what a combo box reports without a selection. It has to lead to the
        // default colour and not to a read outside the list of schemes.
        QTest::newRow("no selection") << -1 << -6 << QApplication::palette().color(QPalette::Base);
    }
    // The user's pick colours the grid's cells and the state reads the
    // colour back from the grid.
    void colourScheme()
    {
        QFETCH(int, index);
        QFETCH(int, colour);
        QFETCH(QColor, cells);
        Fixture f;
        THauptfenster &w = *f.window;
        // Start from another scheme, so that every row changes something.
        w.SetGridCellColor(index == 2 ? 0xC0C0C0 : 0x808080);
        // A value that belongs to none of the schemes, so the state can only match below if the
        // pick has written it anew.
        w.appState().gridColour = 12345;
        w.ComboBox1->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // the signal is emitted here to stand for the pick.
        emit w.ComboBox1->activated(index);
        // The colour is followed through its stations: the state, the window, the grid, and at
        // last the palette that the cells are drawn with.
        QCOMPARE(w.appState().gridColour, colour);
        QCOMPARE(w.GridCellColor(), colour);
        QCOMPARE(f.grid->Color(), colour);
        QCOMPARE(CellColor(f.grid), cells);
    }

    void start_data()
    {
        QTest::addColumn<QByteArray>("settings"); // "%1" stands for the last checkbook
        QTest::addColumn<QString>("checkbookFile"); // empty: the last checkbook is gone
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<bool>("navigator");
        // The colour in the state and the colour of the cells are separate columns because they
        // can differ: a file without a fourth line leaves 0 in the state while the cells keep -6.
        QTest::addColumn<int>("gridColour");
        QTest::addColumn<int>("cellColour");
        QTest::addColumn<bool>("boundToLast");
        // The file has four lines ending in CR LF: the last checkbook, the toolbar and the
        // navigator bar as 1 or 0, and the grid colour. An empty value in this column means that
        // no file is written at all.
        QTest::newRow("first start without settings file")
            << QByteArray() << QString() << true << true << -6 << -6 << false;
        QTest::newRow("dark grey restored, the scheme box shows it")
            << QByteArray("%1\r\n1\r\n1\r\n8421504\r\n") << QStringLiteral("SCHECK.DB") << true << true << 8421504
            << 8421504 << true;
        QTest::newRow("toolbar hidden, light grey")
            << QByteArray("%1\r\n0\r\n1\r\n12632256\r\n") << QStringLiteral("SCHECK.DB") << false << true
            << 12632256 << 12632256 << true;
        QTest::newRow("navigator bar hidden")
            << QByteArray("%1\r\n1\r\n0\r\n-6\r\n") << QStringLiteral("SCHECK.DB") << true << false << -6 << -6 << true;
        QTest::newRow("checkbook file in small letters")
            << QByteArray("%1\r\n1\r\n1\r\n-6\r\n") << QStringLiteral("scheck.db") << true << true << -6 << -6 << true;
        // Only the checkbook falls back. The bars and the colour from the same file are still
        // applied, so they must not depend on the checkbook being found.
        QTest::newRow("last checkbook gone: program directory, silently")
            << QByteArray("%1\r\n0\r\n0\r\n8421504\r\n") << QString() << false << false << 8421504 << 8421504 << false;
        QTest::newRow("three lines: colour 0 is not applied")
            << QByteArray("%1\r\n1\r\n1\r\n") << QStringLiteral("SCHECK.DB") << true << true << 0 << -6 << true;
        // Has no "%1", so the first line stays empty. It must count as no checkbook and not as a
        // path relative to some current directory.
        QTest::newRow("empty first line is no checkbook")
            << QByteArray("\r\n1\r\n1\r\n-6\r\n") << QString() << true << true << -6 << -6 << false;
    }
    // The show handler: defaults, the settings file, the marks and bars, the
    // fallback, the grid colour, the binding and the new check, the focus.
    void start()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, checkbookFile);
        QFETCH(bool, toolbar);
        QFETCH(bool, navigator);
        QFETCH(int, gridColour);
        QFETCH(int, cellColour);
        QFETCH(bool, boundToLast);
        Fixture f;
        const QString last = f.programDir.filePath(QStringLiteral("1997"));
        if (!checkbookFile.isEmpty())
            f.makeCheckbook(last, checkbookFile);
        // The settings and the checkbook have to be in place before the window is shown, because
        // the show handler reads them then.
        if (!settings.isEmpty())
            writeFile(f.settingsFile(), settings.replace("%1", last.toUtf8()));

        THauptfenster &w = *f.window;
        if (!f.showAndActivate())
            return;
        QCOMPARE(w.Werkzeugleisteausgeschaltet1->isChecked(), toolbar);
        QCOMPARE(w.SpeedPanel->isVisible(), toolbar);
        QCOMPARE(w.Datenbanksteuerungaus1->isChecked(), navigator);
        QCOMPARE(w.Panel1->isVisible(), navigator);
        QCOMPARE(w.appState().gridColour, gridColour);
        QCOMPARE(w.GridCellColor(), cellColour);
        QCOMPARE(f.grid->Color(), cellColour);
        QCOMPARE(CellColor(f.grid), ColorFromTColor(cellColour));
        // Derived from the colour of the cells, not from the state: with the colour 0 from a short
        // file the cells keep -6, and the box must show the first scheme.
        QCOMPARE(w.ComboBox1->currentIndex(), cellColour == 0x808080 ? 2 : cellColour == 0xC0C0C0 ? 1 : 0);
        const QString bound = boundToLast ? last : f.programDir.path();
        // The title and the status bar name the checkbook that was bound.
        QCOMPARE(w.windowTitle(), QStringLiteral("Talvero 97 \u2013 %1").arg(QFileInfo(bound).fileName()));
        QCOMPARE(w.StatusBarRight->text(), bound);
        QCOMPARE(w.appState().checkbookDirectory, bound);
        QCOMPARE(w.appState().programDirectory, f.programDir.path());
        // The order counts: a check can be appended only once a checkbook is bound. Nothing else
        // may be called during the start.
        QCOMPARE(f.calls, (QStringList{QStringLiteral("bind:") + bound, QStringLiteral("appendCheck")}));
        QTRY_COMPARE(QApplication::focusWidget(), f.dateEdit);
        QVERIFY(f.boxes.isEmpty());

        // The show handler runs once only.
        w.hide();
        w.show();
        // Still the two calls of the first show. A second run would bind again and append another
        // empty check whenever the window is shown anew.
        QCOMPARE(f.calls.size(), 2);
    }

    // A failed binding is shown in the error box, no new check is appended,
    // and the main window stays open for another checkbook.
    void startBindingFails()
    {
        Fixture f;
        // Has to be replaced before the show. It throws without logging, so the list stays empty
        // unless the start goes on to something else after the failure.
        f.window->hooks().bindCheckbook = [](const QString &) {
            throw Exception(QStringLiteral("Tabelle existiert nicht"));
        };
        if (!f.showAndActivate())
            return;
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(f.boxes.at(0).text, QStringLiteral("Tabelle existiert nicht"));
        QVERIFY(!f.calls.contains(QStringLiteral("appendCheck")));
        QVERIFY(f.window->isVisible());
        f.window->OpenItem->trigger();
        // The open command is the first entry in the list, which shows that the start called no
        // further hook and that commands still work after the failed binding.
        QCOMPARE(f.calls, QStringList{QStringLiteral("openCheckbook")});
    }

    void closingQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Ja ends and writes the settings") << int(MessageBoxAnswer::Ja) << true;
        QTest::newRow("Nein keeps everything as it was") << int(MessageBoxAnswer::Nein) << false;
        QTest::newRow("closing the question lets the close go on") << int(MessageBoxAnswer::Closed) << true;
    }
    // Every way of closing asks the question; only Nein keeps the program.
    void closingQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        Fixture f;
        const QString last = f.programDir.filePath(QStringLiteral("1997"));
        f.makeCheckbook(last);
        // Both bars are shown and the default colour is set in this file, so the changes made
        // below differ from it and a write can be recognised.
        writeFile(f.settingsFile(), QByteArray(last.toUtf8() + "\r\n1\r\n1\r\n-6\r\n"));
        if (!f.showAndActivate())
            return;
        THauptfenster &w = *f.window;
        w.Datenbanksteuerungaus1->trigger();
        w.ComboBox1->setCurrentIndex(1);
        emit w.ComboBox1->activated(1);
        // Read after the bar and the colour were changed. It still has to hold the old values at
        // the end of the Nein row, as the settings are written only when the window closes.
        const QByteArray before = readFile(f.settingsFile());
        f.answer = MessageBoxAnswer(answer);

        // With Nein the window stays visible and the menu item, the button and close() are tried
        // in turn. With the other answers the first way already hides the window, so the loop ends
        // after one pass.
        for (int way = 0; way < 3 && w.isVisible(); ++way) {
            // Cleared for each way, so that the single box below belongs to this attempt and a
            // question asked twice is noticed.
            f.boxes.clear();
            if (way == 0)
                w.ExitItem->trigger();
            else if (way == 1)
                w.ExitBtn->click();
            else
                w.close();
            QCOMPARE(f.boxes.size(), 1);
            QCOMPARE(int(f.boxes.at(0).kind), int(MessageBoxKind::Question));
            QCOMPARE(f.boxes.at(0).caption, QStringLiteral("Information"));
            QCOMPARE(f.boxes.at(0).text, QStringLiteral("Möchten Sie wirklich Talvero beenden?"));
            QCOMPARE(!w.isVisible(), closed);
        }
        if (closed) {
            // The checkbook and the toolbar are as in the old file. The third line went from 1 to
            // 0 with the navigator bar, and the fourth from -6 to 12632256 with the scheme at
            // index 1.
            QCOMPARE(readFile(f.settingsFile()), QByteArray(last.toUtf8() + "\r\n1\r\n0\r\n12632256\r\n"));
        } else {
            QCOMPARE(readFile(f.settingsFile()), before);
            // Nein keeps the changes of the session too: the bar stays hidden, although the file
            // still says 1.
            QVERIFY(!w.appState().navigatorShown);
            QCOMPARE(w.appState().checkbookDirectory, last);
        }
    }

    // A settings file that cannot be written is reported, and the program
    // ends all the same.
    void closeWithUnwritableSettings()
    {
        Fixture f;
        // Replaced before the show, when the window asks for its directories. The directory does
        // not exist, so the settings file cannot be created in it.
        f.window->hooks().setProgramDirectory = [](AppState &state) {
            state.programDirectory = QStringLiteral("/nonexistent/talvero");
            state.checkbookDirectory = state.programDirectory;
        };
        if (!f.showAndActivate())
            return;
        f.answer = MessageBoxAnswer::Ja;
        QVERIFY(f.window->close());
        QVERIFY(!f.window->isVisible());
        // The question comes first and the error from writing second. The close was accepted in
        // spite of the error, or the user could not leave the program while the directory is
        // missing.
        QCOMPARE(f.boxes.size(), 2);
        QCOMPARE(int(f.boxes.at(1).kind), int(MessageBoxKind::Error));
        QVERIFY(f.boxes.at(1).text.contains(QStringLiteral("TALVERO.CFG")));
    }

    // Hiding the toolbar and ending the program: the next start shows no
    // toolbar and its item has no check mark.
    void toolbarHiddenAcrossRestart()
    {
        Fixture f;
        if (!f.showAndActivate())
            return;
        f.window->Werkzeugleisteausgeschaltet1->trigger();
        f.answer = MessageBoxAnswer::Ja;
        // The close writes the settings, so it must have succeeded before the second window is
        // created, or that window would start from the defaults.
        QVERIFY(f.window->close());

        f.calls.clear();
        // A new window with new hooks on the same program directory, which stands for the next
        // start of the program. What it knows of the first run comes from the settings file.
        f.create();
        if (!f.showAndActivate())
            return;
        QVERIFY(!f.window->SpeedPanel->isVisible());
        QVERIFY(!f.window->Werkzeugleisteausgeschaltet1->isChecked());
        // The other bar was not touched. Its mark shows that the two lines of the file are not
        // mixed up.
        QVERIFY(f.window->Datenbanksteuerungaus1->isChecked());
    }

    // The help command opens the help document at its contents, whatever
    // the case of its file name and wherever the reader had scrolled to.
    void help()
    {
        Fixture f;
        // The macro has to expand to a string literal, which QStringLiteral needs. The copy is
        // checked because QFile::copy reports a missing source or an existing target only through
        // its result.
        QVERIFY(QFile::copy(QStringLiteral(TALVERO_HELP_FILE), f.programDir.filePath(QStringLiteral("talvero.hlp"))));
        // The window is not shown in this test, so the show handler has not filled in the
        // directory.
        f.window->appState().programDirectory = f.programDir.path();
        f.window->Hilfe1->trigger();
        QVERIFY(f.boxes.isEmpty());
        HelpWindow *help = f.window->helpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QTextBrowser *browser = help->browser();
        const QString text = browser->toPlainText();
        for (const char *topic : {"Schecks erfassen", "Schecks buchen", "Schecks löschen", "Schecks auswerten",
                                  "Scheckliste drucken", "Scheckbücher anlegen", "Tasten", "Farbschema"})
            QVERIFY2(text.contains(QString::fromUtf8(topic)), topic);
        // The contents stand at the top of the document.
        const int contents = browser->verticalScrollBar()->value();
        // A small allowance instead of 0, because the view may stand a few pixels down when it is
        // placed at the contents.
        QVERIFY(contents < 20);

        browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
        // Makes sure that the document is longer than the window and really was scrolled away.
        // Otherwise the comparison after the second help command would prove nothing.
        QVERIFY(browser->verticalScrollBar()->value() > 100);
        f.window->Hilfe1->trigger();
        QCOMPARE(browser->verticalScrollBar()->value(), contents);
    }

    // Escape, Strg+W and the "Schließen" button beside the navigation close
    // the help window; the help command shows it again.
    void helpWindowCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("Strg+W") << QStringLiteral("ctrl-w");
        QTest::newRow("Schließen button") << QStringLiteral("button");
    }
    void helpWindowCloses()
    {
        QFETCH(QString, how);
        Fixture f;
        if (!f.showAndActivate())
            return;
        QVERIFY(QFile::copy(QStringLiteral(TALVERO_HELP_FILE), f.programDir.filePath(QStringLiteral("TALVERO.HLP"))));
        f.window->appState().programDirectory = f.programDir.path();
        f.window->Hilfe1->trigger();
        HelpWindow *help = f.window->helpWindow();
        QVERIFY(help);
        if (!waitForActive(help, QStringLiteral("the help window")))
            return;
        // The keys are sent to the document view, where the reader's focus is. The view handles
        // keys itself, so closing must work from there and not just from the window.
        QWidget *target = help->browser();
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        if (how == QStringLiteral("escape")) {
            QTest::keyClick(target, Qt::Key_Escape);
        } else if (how == QStringLiteral("ctrl-w")) {
            QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
        } else {
            QToolButton *button = nullptr;
            // The button is looked up by the text the user sees. If none has it, the pointer stays
            // null and the check below fails the row.
            for (QToolButton *candidate : help->findChildren<QToolButton *>()) {
                if (candidate->text() == QStringLiteral("Schließen"))
                    button = candidate;
            }
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_VERIFY(!help->isVisible());
        // Closing the help must not close the main window or ask its question, which would show up
        // in the boxes checked at the end.
        QVERIFY(f.window->isVisible());
        f.window->Hilfe1->trigger();
        // The same pointer is used again, so closing may hide the help window but not delete it.
        QVERIFY(help->isVisible());
        QVERIFY(f.boxes.isEmpty());
    }

    // Installed, the help is read where it was installed, not from the
    // user's program directory.
    void helpOfAnInstalledProgram()
    {
        Fixture f;
        QTemporaryDir installed;
        QVERIFY(installed.isValid());
        QVERIFY(QFile::copy(QStringLiteral(TALVERO_HELP_FILE), installed.filePath(QStringLiteral("TALVERO.HLP"))));
        // The help is put into the installed directory only. Looking in the program directory
        // would find nothing there and bring up the error box.
        f.window->appState().programDirectory = f.programDir.path();
        f.window->appState().filesDirectory = installed.path();
        f.window->Hilfe1->trigger();
        QVERIFY(f.boxes.isEmpty());
        // The pointer is tested first, so that a help window that was not created fails the test
        // instead of crashing it.
        QVERIFY(f.window->helpWindow() && f.window->helpWindow()->isVisible());
    }

    void helpMissing()
    {
        Fixture f;
        f.window->appState().programDirectory = f.programDir.path();
        f.window->Hilfe1->trigger();
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.at(0).text.contains(QStringLiteral("TALVERO.HLP")));
        // Either outcome is accepted: no help window was created, or one exists but is hidden. An
        // empty help window behind the error would fail.
        QVERIFY(!f.window->helpWindow() || !f.window->helpWindow()->isVisible());
    }

    // The about box at its fixed size with its four lines, shown modally by
    // the info command and closed by its OK button.
    void aboutBox()
    {
        Fixture f;
        // Declared after the fixture, so it is destroyed first and removes itself from the window,
        // which would otherwise try to delete an object on the stack.
        TAboutBox about(f.window.get());
        f.window->AboutBox = &about;
        QCOMPARE(about.windowTitle(), QStringLiteral("Talvero 97"));
        QCOMPARE(about.size(), QSize(480, 280));
        QCOMPARE(about.Image1->geometry(), QRect(0, 0, 480, 196));
        QCOMPARE(about.OKButton->geometry(), QRect(345, 160, 131, 31));
        // Picture and text panel fill the box without a gap: 196 + 84 = 280. The button ends at
        // 160 + 31 = 191 and therefore lies over the lower right of the picture.
        QCOMPARE(about.Panel1->geometry(), QRect(0, 196, 480, 84));
        QVERIFY(about.Label1->font().bold() && about.Label1->font().italic());
        QCOMPARE(about.Label1->font().pixelSize(), 15);
        QCOMPARE(about.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(about.Label2->font().pixelSize(), 13);
        QCOMPARE(about.Label3->font().pixelSize(), 13);
        QVERIFY(about.Label4->font().italic());
        QCOMPARE(about.Label4->font().pixelSize(), 11);
        for (const QLabel *line : {about.Label1, about.Label2, about.Label3, about.Label4})
            QVERIFY(!line->text().isEmpty());

        // The logo is painted, not left blank.
        const QImage logo = about.Image1->grab().toImage();
        // One pixel near the corner is compared with the plain window colour, which is what an
        // unpainted area would show.
        QVERIFY(logo.pixelColor(5, 5) != about.palette().color(QPalette::Window));

        // The command does not return until the box is closed, so the click on OK is handed over
        // to be made while the box is open.
        if (!inModal(
                about, [&] { f.window->About1->trigger(); }, [&] { about.OKButton->click(); },
                QStringLiteral("the about box"), LeftOpen::Fail))
            return;
        QVERIFY(!about.isVisible());
        // Tells the OK button from other ways of closing: a dialog that is merely closed or
        // dismissed with Escape ends with Rejected.
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }
};

// Supplies main() with the application object and runs the tests. The moc file has to be included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
