// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: menus, toolbar, navigator bar with the colour scheme, the
// places of the register grid and the entry row, the status bar; it routes
// every command and function key and runs the start and the end of the
// program.
#pragma once

#include "shell/settings.h"

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class HelpWindow;
class TAboutBox;
class TDBGrid;

// The work of the main window that other layers carry out: the checkbook,
// the register and the dialogs. The integration fills them in; a command
// whose hook is empty reports that it is not available.
struct HauptfensterHooks {
    std::function<void()> createCheckbook;                    // Neu1Click
    std::function<void()> openCheckbook;                      // OpenItemClick
    std::function<void(const QString &directory)> openRecentCheckbook; // an entry of the last checkbooks
    std::function<void()> exportCsv;                          // CsvExportItemClick: the checks as a CSV file
    std::function<void(const QString &indexField)> setCheckOrder; // "Ausstelldatum" or "Schecknummer"
    std::function<QString()> checkOrder;                      // the order the register shows now
    std::function<void()> showSums;                           // the sums dialog
    std::function<void()> showOverview;                       // the overview by check type
    std::function<void()> showBooking;                        // the booking dialog
    std::function<void()> showChart;                          // the chart window, not modal
    std::function<void()> search;                             // the focus into the register's search field
    std::function<void()> showPrinting;                       // the printing dialog
    std::function<void()> designLayout;                       // the check list's layout designer
    std::function<void()> showCheckTypes;                     // the check type dialog
    std::function<void()> deleteCheck;                        // DBNavigator1's delete action and its click
    std::function<void()> insertCheck;                        // DBNavigator1's insert action and its click
    std::function<void()> appendCheck;                        // append a new check to the check table
    std::function<void(const QString &directory)> bindCheckbook; // BindCheckbook
    // Before the program ends or another checkbook is opened or created:
    // asks what becomes of a typed check that is not saved; whether to go
    // on. Empty: there is no register, nothing to ask.
    std::function<bool()> settlePendingCheck;
    // Sets the program directory and with it the checkbook directory; the
    // executable's directory unless a test points it elsewhere.
    std::function<void(AppState &)> setProgramDirectory = SetProgramDirectory;
};

class THauptfenster : public QMainWindow {
    Q_OBJECT
public:
    explicit THauptfenster(QWidget *parent = nullptr);
    ~THauptfenster() override;

    AppState &appState() { return m_state; }
    const AppState &appState() const { return m_state; }
    HauptfensterHooks &hooks() { return m_hooks; }

    // Puts the register grid into Panel3, filling it, with PopupMenu1 as its
    // context menu. The grid holds the colour of its cells itself.
    void PlaceGrid(TDBGrid *grid);

    // The colour of the grid's cells, as a colour value, read from the grid;
    // the window background while no grid is placed.
    qint32 GridCellColor() const;
    // Colours the placed grid's cells; without a grid it does nothing.
    void SetGridCellColor(qint32 color);

    // The last checkbooks in "&Datei" above "&Beenden", newest first, as
    // "&1 /pfad/zum/buch" to "&4 ...", with a separator below them; an empty
    // list leaves the menu as it is without them.
    void SetRecentCheckbooks(const QStringList &directories);
    QList<QAction *> RecentItems;

    // The help window, created at the first call of the help command.
    HelpWindow *helpWindow() const { return m_helpWindow.get(); }

    // Names the checkbook at location (a directory or a server connection):
    // its last name in the title, the whole location (never a password) in
    // the right part of the status bar.
    void ShowCheckbook(const QString &location);

    // Menus and their items.
    QMenu *DateiMenu = nullptr;
    QAction *Neu1 = nullptr;
    QAction *OpenItem = nullptr;
    QAction *CsvExportItem = nullptr; // "Als &CSV exportieren..."
    QAction *ExitItem = nullptr;
    QMenu *ScheckreihenfolgeMenu = nullptr;
    QAction *nachDatum1 = nullptr;
    QAction *nachSchecknummer1 = nullptr;
    QMenu *AuswertungenMenu = nullptr;
    QAction *SummenderoffenenSchecks1 = nullptr;
    QAction *SummederScheckarten1 = nullptr;
    QAction *Scheckbuchen2 = nullptr;
    QAction *Diagramm1 = nullptr; // "&Diagramm..."
    QAction *Suchen1 = nullptr; // "&Suchen..." (Strg+F)
    QMenu *DruckenMenu = nullptr;
    QAction *Scheckbersichtdrucken1 = nullptr;
    QAction *Ausdruckanpassen1 = nullptr;
    QMenu *EinstellungMenu = nullptr;
    QAction *mglicheScheckarten1 = nullptr;
    QAction *Werkzeugleisteausgeschaltet1 = nullptr;
    QAction *Datenbanksteuerungaus1 = nullptr;
    QMenu *HilfeMenu = nullptr;
    QAction *Hilfe1 = nullptr;
    QAction *About1 = nullptr;

    // The grid's context menu.
    QMenu *PopupMenu1 = nullptr;
    QAction *Scheckbuchen1 = nullptr;
    QAction *Schecklschen1 = nullptr;

    // The toolbar and its buttons.
    QFrame *SpeedPanel = nullptr;
    QToolButton *SpeedButton8 = nullptr;
    QToolButton *OpenBtn = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    QToolButton *ExitBtn = nullptr;

    // The navigator bar: the places of the two navigators, the colour scheme.
    QFrame *Panel1 = nullptr;
    QWidget *DBNavigator1Box = nullptr;
    QWidget *DBNavigator2Box = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr;

    QFrame *Panel3 = nullptr; // the grid's place, filling the rest
    QFrame *Panel2 = nullptr; // the entry row's place, 53 high
    QLabel *StatusBar = nullptr;      // hints, on the left
    QLabel *StatusBarRight = nullptr; // the open checkbook's location

    // Controls that other layers create and hand over.
    TDBGrid *DBGrid1 = nullptr;        // through PlaceGrid()
    QWidget *DBLookupCombo1 = nullptr; // F3
    QWidget *DateEdit1 = nullptr;      // the focus after the start
    TAboutBox *AboutBox = nullptr;     // About1Click
    // Makes AboutBox when it is first wanted, if it is not set.
    std::function<TAboutBox *()> MakeAboutBox;

    // Handlers.
    void Neu1Click();
    void OpenItemClick();
    void CsvExportItemClick();
    void ExitItemClick();
    void nachDatum1Click();
    void nachSchecknummer1Click();
    void SummenderoffenenSchecks1Click();
    void SummederScheckarten1Click();
    void Scheckbuchen2Click();
    void SpeedButton7Click();
    void Diagramm1Click();
    void Suchen1Click();
    void Scheckbersichtdrucken1Click();
    void SpeedButton5Click();
    void Ausdruckanpassen1Click();
    void mglicheScheckarten1Click();
    void Werkzeugleisteausgeschaltet1Click();
    void Datenbanksteuerungaus1Click();
    void Hilfe1Click();
    void About1Click();
    void Scheckbuchen1Click();
    void Schecklschen1Click();
    void ComboBox1Change();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void ShowHint(const QString &hint);
    void FormShow();
    void FormCloseQuery(bool &canClose);
    void FormClose();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // Sets the order and then the menu marks, which name the order the
    // register shows whether the change took place or not.
    void orderBy(const QString &indexField);
    void createMenus();
    void createToolbar();
    void createNavigatorBar();
    QAction *addItem(QMenu *menu, const QString &caption, const QKeySequence &shortcut,
                     void (THauptfenster::*handler)());
    QToolButton *addSpeedButton(const char *name, int x, const QString &hint, const char *themeIcon,
                                const char *fallbackIcon, void (THauptfenster::*handler)());

    AppState m_state;
    HauptfensterHooks m_hooks;
    QString m_helpFile;
    // The shortcuts of the menu items, which come before the focused control.
    QList<QKeySequence> m_menuShortcuts;
    QAction *m_recentSeparator = nullptr;
    bool m_shown = false;
    // The key press on its way up from its first receiver (eventFilter()).
    const QEvent *m_keyInFlight = nullptr;
    QPointer<QWidget> m_keyReceiver;
    std::unique_ptr<HelpWindow> m_helpWindow;
};
