// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's frame, its commands and its start and end.
#include "shell/hauptfenster.h"

#include "base/errors.h"
#include "base/filenames.h"
#include "ui/fonts.h"
#include "ui/formscaling.h"
#include "ui/tcolor.h"
#include "boundwidgets/dbgrid.h"
#include "shell/aboutbox.h"
#include "shell/errorboundary.h"
#include "shell/helpwindow.h"
#include "shell/hints.h"
#include "shell/installation.h"
#include "shell/messageboxes.h"
#include "store/checkbookfiles.h"
#include "store/checkbookname.h"
#include "tables/backend.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a raised frame with a one-pixel edge and the given object name. The parent owns it; the
// caller sets its height and puts it into a layout.
QFrame *RaisedPanel(QWidget *parent, const char *name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

// Hands back its argument when it is set and throws otherwise, so a call site can read
// Required(hook)(...) without testing first. It returns a reference and makes no copy, so the
// argument must outlive the call. Anything that can be tested with "!" fits, which is how
// About1Click uses it on AboutBox. The exception relies on the handler having been started through
// RunGuarded, which shows the text and lets the program go on.
template <class Hook>
const Hook &Required(const Hook &hook)
{
    if (!hook)
        throw Exception(QStringLiteral("Dieser Befehl ist noch nicht verfügbar."));
    return hook;
}

} // namespace

// Builds the window from top to bottom and ends with FormCreate. The order matters: the central
// widget must be set before the two bars are made, the menus must exist before their shortcuts are
// collected, and StatusBar must exist before the event filter is installed, because the filter
// writes hints into it. FormCreate comes last since it needs ComboBox1. Settings and the checkbook
// wait for FormShow.
THauptfenster::THauptfenster(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Hauptfenster"));
    setWindowTitle(QStringLiteral("Talvero 97"));
    // Comes before the first RunGuarded of this window, so that an error in FormCreate already
    // appears in the error box.
    InstallErrorBox();
    QFont systemFont = font();
    // A size in pixels does not follow the screen's resolution, which suits the fixed pixel
    // heights and positions used for the bars below.
    systemFont.setPixelSize(13);
    setFont(systemFont);

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // createToolbar and createNavigatorBar take centralWidget() as the parent of their panels, so
    // this has to come before them.
    setCentralWidget(central);

    createMenus();
    // The menus never change: their shortcuts are collected once.
    const QList<QAction *> menus = menuBar()->actions();
    // Only the items of the menu bar are gathered. The entries that SetRecentCheckbooks adds later
    // and the items of PopupMenu1 carry no shortcut, so the list stays complete without them. An
    // item given a shortcut after this loop would be missing from it, and eventFilter would leave
    // that key to the focused control.
    for (const QAction *menu : menus) {
        const QList<QAction *> items = menu->menu() ? menu->menu()->actions() : QList<QAction *>();
        for (const QAction *item : items) {
            // Items without a shortcut, such as CsvExportItem, are left out, so the list holds
            // only key combinations that can be pressed.
            if (!item->isSeparator() && !item->shortcut().isEmpty())
                m_menuShortcuts.append(item->shortcut());
        }
    }
    createToolbar();
    createNavigatorBar();

    Panel3 = new QFrame(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *gridPlace = new QVBoxLayout(Panel3);
    gridPlace->setContentsMargins(0, 0, 0, 0);

    Panel2 = RaisedPanel(central, "Panel2");
    Panel2->setFixedHeight(53);

    // The status bar: the hints on the left, the open checkbook's whole
    // location on the right, which gives way to neither.
    auto *statusRow = new QWidget(central);
    auto *statusParts = new QHBoxLayout(statusRow);
    statusParts->setContentsMargins(0, 0, 0, 0);
    statusParts->setSpacing(2);
    QFont statusFont;
    statusFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                            QStringLiteral("DejaVu Sans")});
    statusFont.setPixelSize(12);
    // Gives both halves of the status bar the same look. The text colour is set to black on each
    // label itself and so does not follow the colour scheme of the desktop.
    const auto statusPart = [&](const char *name) {
        auto *part = new QLabel(statusRow);
        part->setObjectName(QString::fromLatin1(name));
        part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        part->setFixedHeight(22);
        part->setIndent(4);
        part->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        part->setFont(statusFont);
        QPalette statusPalette = part->palette();
        statusPalette.setColor(QPalette::WindowText, Qt::black);
        part->setPalette(statusPalette);
        return part;
    };
    StatusBar = statusPart("StatusBar");
    StatusBar->setMinimumWidth(0);
    // With the policy Ignored the length of a hint plays no part in the layout: a long hint is cut
    // and neither widens the window nor pushes the location aside. The stretch of 1 below gives
    // this label the width that the location leaves over.
    StatusBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    StatusBarRight = statusPart("StatusBarRight");
    StatusBarRight->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A location wider than the window is cut, its whole text in the tool tip.
    StatusBarRight->setMinimumWidth(1);
    // Stays hidden until ShowCheckbook is given a location that is not empty.
    StatusBarRight->hide();
    statusParts->addWidget(StatusBar, 1);
    statusParts->addWidget(StatusBarRight);

    column->addWidget(SpeedPanel);
    column->addWidget(Panel1);
    // Only the place of the grid has a stretch, and the other rows have fixed heights, so a change
    // of the window's height goes to the grid.
    column->addWidget(Panel3, 1);
    column->addWidget(Panel2);
    column->addWidget(statusRow);

    // The key handler sees every key before the focused control.
    qApp->installEventFilter(this);

    // Guarded, so that an error in FormCreate is reported and does not leave the constructor,
    // which would undo the whole window.
    RunGuarded([this] { FormCreate(); });
}

// Defined here, where HelpWindow is a complete type: an owning pointer such as m_helpWindow needs
// that in order to delete its object.
THauptfenster::~THauptfenster() = default;

// Adds one item at the end of a menu and connects it to a member function of this window. The menu
// owns the action, and the order of the calls is the order on the screen. The separator is added
// before an item, not after it, so a menu neither begins nor ends with a line.
QAction *THauptfenster::addItem(QMenu *menu, const QString &caption, const QKeySequence &shortcut,
                                void (THauptfenster::*handler)())
{
    // A separator line stands between each two items of a menu.
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    QAction *item = menu->addAction(caption);
    item->setShortcut(shortcut);
    // Whether the item is checkable is asked at the click and not here, because createMenus calls
    // setCheckable only after this method has returned.
    connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
        // Qt has already turned a checkable item's mark over; the handlers
        // set the marks themselves, so the click must not.
        if (item->isCheckable())
            item->setChecked(!checked);
        // The hooks may be unset and the handlers may throw; RunGuarded keeps that from passing
        // through Qt's signal code.
        RunGuarded([this, handler] { (this->*handler)(); });
    });
    return item;
}

// Fills the menu bar and the grid's popup menu. ExitItem must stay the last item of "&Datei", as
// SetRecentCheckbooks inserts its entries and their separator in front of it.
void THauptfenster::createMenus()
{
    QMenuBar *bar = menuBar();

    DateiMenu = bar->addMenu(QStringLiteral("&Datei"));
    DateiMenu->setObjectName(QStringLiteral("DateiMenu"));
    Neu1 = addItem(DateiMenu, QStringLiteral("&Neues Scheckbuch anlegen..."),
                   QKeySequence(Qt::CTRL | Qt::Key_N), &THauptfenster::Neu1Click);
    Neu1->setObjectName(QStringLiteral("Neu1"));
    OpenItem = addItem(DateiMenu, QStringLiteral("&Öffnen..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                       &THauptfenster::OpenItemClick);
    OpenItem->setObjectName(QStringLiteral("OpenItem"));
    SetHint(OpenItem, QStringLiteral("Datei öffnen"));
    CsvExportItem = addItem(DateiMenu, QStringLiteral("Als &CSV exportieren..."), QKeySequence(),
                            &THauptfenster::CsvExportItemClick);
    CsvExportItem->setObjectName(QStringLiteral("CsvExportItem"));
    SetHint(CsvExportItem, QStringLiteral("Schecks als CSV-Datei speichern"));
    ExitItem = addItem(DateiMenu, QStringLiteral("&Beenden"), QKeySequence(Qt::ALT | Qt::Key_X),
                       &THauptfenster::ExitItemClick);
    ExitItem->setObjectName(QStringLiteral("ExitItem"));
    SetHint(ExitItem, QStringLiteral("Anwendung verlassen"));

    ScheckreihenfolgeMenu = bar->addMenu(QStringLiteral("&Scheckreihenfolge"));
    ScheckreihenfolgeMenu->setObjectName(QStringLiteral("ScheckreihenfolgeMenu"));
    nachDatum1 = addItem(ScheckreihenfolgeMenu, QStringLiteral("nach &Datum"), QKeySequence(Qt::Key_F11),
                         &THauptfenster::nachDatum1Click);
    nachDatum1->setObjectName(QStringLiteral("nachDatum1"));
    nachDatum1->setCheckable(true);
    // Sets the mark without running nachDatum1Click: setChecked emits toggled, while the handler
    // hangs on triggered. The two order items are in no action group, so nothing clears one mark
    // when the other is set; orderBy sets both.
    nachDatum1->setChecked(true);
    nachSchecknummer1 = addItem(ScheckreihenfolgeMenu, QStringLiteral("nach &Schecknummer"),
                                QKeySequence(Qt::Key_F12), &THauptfenster::nachSchecknummer1Click);
    nachSchecknummer1->setObjectName(QStringLiteral("nachSchecknummer1"));
    nachSchecknummer1->setCheckable(true);

    AuswertungenMenu = bar->addMenu(QStringLiteral("&Auswertungen"));
    AuswertungenMenu->setObjectName(QStringLiteral("AuswertungenMenu"));
    SummenderoffenenSchecks1 = addItem(AuswertungenMenu, QStringLiteral("Summen der &Schecks..."),
                                       QKeySequence(Qt::Key_F6), &THauptfenster::SummenderoffenenSchecks1Click);
    SummenderoffenenSchecks1->setObjectName(QStringLiteral("SummenderoffenenSchecks1"));
    SummederScheckarten1 = addItem(AuswertungenMenu, QStringLiteral("Summen und Scheck&arten..."),
                                   QKeySequence(Qt::Key_F7), &THauptfenster::SummederScheckarten1Click);
    SummederScheckarten1->setObjectName(QStringLiteral("SummederScheckarten1"));
    Scheckbuchen2 = addItem(AuswertungenMenu, QStringLiteral("Scheck &buchen..."),
                            QKeySequence(Qt::CTRL | Qt::Key_B), &THauptfenster::Scheckbuchen2Click);
    Scheckbuchen2->setObjectName(QStringLiteral("Scheckbuchen2"));
    Diagramm1 = addItem(AuswertungenMenu, QStringLiteral("&Diagramm..."), QKeySequence(Qt::CTRL | Qt::Key_F6),
                        &THauptfenster::Diagramm1Click);
    Diagramm1->setObjectName(QStringLiteral("Diagramm1"));
    SetHint(Diagramm1, QStringLiteral("Schecks je Monat und Scheckart als Diagramm"));
    Suchen1 = addItem(AuswertungenMenu, QStringLiteral("&Suchen..."), QKeySequence(Qt::CTRL | Qt::Key_F),
                      &THauptfenster::Suchen1Click);
    Suchen1->setObjectName(QStringLiteral("Suchen1"));
    SetHint(Suchen1, QStringLiteral("Schecks in der Liste suchen"));

    DruckenMenu = bar->addMenu(QStringLiteral("&Drucken"));
    DruckenMenu->setObjectName(QStringLiteral("DruckenMenu"));
    Scheckbersichtdrucken1 = addItem(DruckenMenu, QStringLiteral("Scheckübersicht &drucken..."),
                                     QKeySequence(Qt::Key_F8), &THauptfenster::Scheckbersichtdrucken1Click);
    Scheckbersichtdrucken1->setObjectName(QStringLiteral("Scheckbersichtdrucken1"));
    Ausdruckanpassen1 = addItem(DruckenMenu, QStringLiteral("&Ausdruck anpassen..."),
                                QKeySequence(Qt::CTRL | Qt::Key_A), &THauptfenster::Ausdruckanpassen1Click);
    Ausdruckanpassen1->setObjectName(QStringLiteral("Ausdruckanpassen1"));

    EinstellungMenu = bar->addMenu(QStringLiteral("&Einstellung"));
    EinstellungMenu->setObjectName(QStringLiteral("EinstellungMenu"));
    mglicheScheckarten1 = addItem(EinstellungMenu, QStringLiteral("mögliche &Scheckarten..."),
                                  QKeySequence(Qt::Key_F9), &THauptfenster::mglicheScheckarten1Click);
    mglicheScheckarten1->setObjectName(QStringLiteral("mglicheScheckarten1"));
    Werkzeugleisteausgeschaltet1 = addItem(EinstellungMenu, QStringLiteral("&Werkzeugleiste eingeschaltet"),
                                           QKeySequence(Qt::SHIFT | Qt::Key_F1),
                                           &THauptfenster::Werkzeugleisteausgeschaltet1Click);
    Werkzeugleisteausgeschaltet1->setObjectName(QStringLiteral("Werkzeugleisteausgeschaltet1"));
    Werkzeugleisteausgeschaltet1->setCheckable(true);
    Werkzeugleisteausgeschaltet1->setChecked(true);
    Datenbanksteuerungaus1 = addItem(EinstellungMenu, QStringLiteral("&Datenbanksteuerung eingeschaltet"),
                                     QKeySequence(Qt::SHIFT | Qt::Key_F2),
                                     &THauptfenster::Datenbanksteuerungaus1Click);
    Datenbanksteuerungaus1->setObjectName(QStringLiteral("Datenbanksteuerungaus1"));
    Datenbanksteuerungaus1->setCheckable(true);
    Datenbanksteuerungaus1->setChecked(true);

    HilfeMenu = bar->addMenu(QStringLiteral("&Hilfe"));
    HilfeMenu->setObjectName(QStringLiteral("HilfeMenu"));
    Hilfe1 = addItem(HilfeMenu, QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1), &THauptfenster::Hilfe1Click);
    Hilfe1->setObjectName(QStringLiteral("Hilfe1"));
    About1 = addItem(HilfeMenu, QStringLiteral("&Info..."), QKeySequence(Qt::CTRL | Qt::Key_I),
                     &THauptfenster::About1Click);
    About1->setObjectName(QStringLiteral("About1"));

    // Not part of the menu bar. PlaceGrid hands it to the grid, and its items are connected
    // directly through Guarded, as they have neither marks nor shortcuts.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Scheckbuchen1 = PopupMenu1->addAction(QStringLiteral("Scheck &buchen"));
    Scheckbuchen1->setObjectName(QStringLiteral("Scheckbuchen1"));
    connect(Scheckbuchen1, &QAction::triggered, this, Guarded([this] { Scheckbuchen1Click(); }));
    PopupMenu1->addSeparator();
    Schecklschen1 = PopupMenu1->addAction(QStringLiteral("Scheck &löschen"));
    Schecklschen1->setObjectName(QStringLiteral("Schecklschen1"));
    connect(Schecklschen1, &QAction::triggered, this, Guarded([this] { Schecklschen1Click(); }));
}

// Makes one toolbar button that calls the given member function through Guarded. SpeedPanel must
// exist already. The button sits at a fixed place: with y = 6 and a height of 25 it ends at 31,
// inside the panel's height of 36.
QToolButton *THauptfenster::addSpeedButton(const char *name, int x, const QString &hint, const char *themeIcon,
                                           const char *fallbackIcon, void (THauptfenster::*handler)())
{
    auto *button = new QToolButton(SpeedPanel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, 6, 25, 25);
    button->setAutoRaise(true);
    // A click must not take the focus from the control the user is working in; the menu commands
    // leave it there too.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(20, 20));
    const QIcon fallback(QStringLiteral(":/icons/") + QString::fromLatin1(fallbackIcon));
    // The icon theme of the desktop comes first; the picture built into the program is used when
    // the theme has no icon of that name.
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(themeIcon), fallback));
    SetHint(button, hint);
    connect(button, &QToolButton::clicked, this, Guarded([this, handler] { (this->*handler)(); }));
    return button;
}

void THauptfenster::createToolbar()
{
    SpeedPanel = RaisedPanel(centralWidget(), "SpeedPanel");
    SpeedPanel->setFixedHeight(36);
    // The second number is the left edge in pixels. Buttons 25 wide touch when their edges are 25
    // apart, as with 10 and 35; a new group starts after a gap, as at 70, where the button before
    // ends at 60. A button put in between means moving those to its right by hand.
    SpeedButton8 = addSpeedButton("SpeedButton8", 10, QStringLiteral("Neues Scheckbuch anlegen"), "document-new",
                                  "neues-scheckbuch.png", &THauptfenster::Neu1Click);
    OpenBtn = addSpeedButton("OpenBtn", 35, QStringLiteral("Öffnen|"), "document-open", "oeffnen.png",
                             &THauptfenster::OpenItemClick);
    SpeedButton1 = addSpeedButton("SpeedButton1", 70, QStringLiteral("nach Datum sortiert"), "view-calendar",
                                  "nach-datum.png", &THauptfenster::nachDatum1Click);
    SpeedButton2 = addSpeedButton("SpeedButton2", 95, QStringLiteral("nach Schecknummer sortiert"),
                                  "view-sort-ascending", "nach-nummer.png", &THauptfenster::nachSchecknummer1Click);
    SpeedButton3 = addSpeedButton("SpeedButton3", 130, QStringLiteral("Summen bestimmen"), "accessories-calculator",
                                  "summen.png", &THauptfenster::SummenderoffenenSchecks1Click);
    SpeedButton4 = addSpeedButton("SpeedButton4", 155, QStringLiteral("Scheckübersicht nach Scheckart"),
                                  "x-office-spreadsheet", "scheckarten-uebersicht.png",
                                  &THauptfenster::SummederScheckarten1Click);
    SpeedButton5 = addSpeedButton("SpeedButton5", 190, QStringLiteral("Scheckliste drucken"), "document-print",
                                  "drucken.png", &THauptfenster::SpeedButton5Click);
    SpeedButton6 = addSpeedButton("SpeedButton6", 225, QStringLiteral("mögliche Scheckarten einstellen"),
                                  "preferences-other", "scheckarten.png", &THauptfenster::mglicheScheckarten1Click);
    SpeedButton7 = addSpeedButton("SpeedButton7", 265, QStringLiteral("Scheck buchen"), "mail-mark-read",
                                  "buchen.png", &THauptfenster::SpeedButton7Click);
    ExitBtn = addSpeedButton("ExitBtn", 402, QStringLiteral("Beenden|"), "application-exit", "beenden.png",
                             &THauptfenster::ExitItemClick);
}

// Builds the bar with the places for the two navigators and the colour scheme box. The parts stand
// at fixed positions; only the inside of each navigator place has a layout, so that a navigator
// put there fills it to the edge.
void THauptfenster::createNavigatorBar()
{
    Panel1 = RaisedPanel(centralWidget(), "Panel1");
    Panel1->setFixedHeight(35);

    // The bound-widget layer puts the navigators into these places.
    DBNavigator1Box = new QWidget(Panel1);
    DBNavigator1Box->setObjectName(QStringLiteral("DBNavigator1Box"));
    DBNavigator1Box->setGeometry(11, 5, 193, 25);
    auto *place1 = new QHBoxLayout(DBNavigator1Box);
    place1->setContentsMargins(0, 0, 0, 0);
    DBNavigator2Box = new QWidget(Panel1);
    DBNavigator2Box->setObjectName(QStringLiteral("DBNavigator2Box"));
    DBNavigator2Box->setGeometry(225, 5, 221, 25);
    auto *place2 = new QHBoxLayout(DBNavigator2Box);
    place2->setContentsMargins(0, 0, 0, 0);

    Label1 = new QLabel(QStringLiteral("Farbschema"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(ArialFont(13));
    Label1->setGeometry(475, 5, 88, 25);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFont(ArialFont(13));
    // The position of an entry is its meaning: FormShow turns a colour into an index and
    // ComboBox1Change turns an index into a colour. A new or moved entry needs both of them
    // changed alike.
    ComboBox1->addItems({QStringLiteral("Windows (hell)"), QStringLiteral("hellgrau (mittel)"),
                         QStringLiteral("dunkelgrau (dunkel)")});
    ComboBox1->setEditable(false);
    ComboBox1->setGeometry(565, 5, 145, 25);
    // activated comes only from a choice of the user, not from setCurrentIndex. FormCreate and
    // FormShow can therefore set the box without running ComboBox1Change, which would overwrite a
    // saved colour that is none of the entries.
    connect(ComboBox1, &QComboBox::activated, this, Guarded([this] { ComboBox1Change(); }));
}

// Takes the grid into Panel3, whose layout makes it a child of that panel. It has to happen before
// the window is first shown if the grid is to get the saved colour: FormShow applies it to
// DBGrid1, and this method sets no colour.
void THauptfenster::PlaceGrid(TDBGrid *grid)
{
    DBGrid1 = grid;
    Panel3->layout()->addWidget(grid);
    grid->PopupMenu = PopupMenu1;
}

// Rebuilds the entries of the last checkbooks from scratch, so the caller passes the whole list,
// newest state included, and not a change to it. An empty list leaves neither entries nor their
// separator.
void THauptfenster::SetRecentCheckbooks(const QStringList &directories)
{
    for (QAction *item : std::as_const(RecentItems))
        delete item;
    RecentItems.clear();
    delete m_recentSeparator;
    // The pointer is cleared because an empty list returns before a new separator is made; the
    // next call would otherwise delete the old one a second time.
    m_recentSeparator = nullptr;
    if (directories.isEmpty())
        return;
    // A long path keeps its start and its end; the status bar shows it whole.
    const QFontMetrics metrics(DateiMenu->font());
    // At most four entries are shown; further directories of the list are passed over.
    for (qsizetype i = 0; i < directories.size() && i < 4; ++i) {
        const QString &directory = directories.at(i);
        // An "&" of the path is shown, not taken as the access key.
        const QString shown = metrics.elidedText(directory, Qt::ElideMiddle, 480).replace(u'&', QStringLiteral("&&"));
        // The number becomes the access key, so the second entry reads "&2" and then its path. The
        // path is filled in last: a "%1" or "%2" inside it is then no longer taken for a place to
        // fill.
        auto *item = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), DateiMenu);
        item->setObjectName(QStringLiteral("RecentItem%1").arg(i + 1));
        SetHint(item, QStringLiteral("Scheckbuch %1 öffnen").arg(directory));
        // The handler keeps its own copy of the full directory. The caption cannot serve for this,
        // as it may be shortened and has its "&" doubled.
        connect(item, &QAction::triggered, this,
                Guarded([this, directory] { Required(m_hooks.openRecentCheckbook)(directory); }));
        // Each entry goes directly in front of ExitItem and thus behind the one before it, which
        // keeps the order of the list.
        DateiMenu->insertAction(ExitItem, item);
        RecentItems.append(item);
    }
    // addItem has already put a separator in front of ExitItem, and the entries now stand behind
    // that one. This second line parts them from "&Beenden".
    m_recentSeparator = DateiMenu->insertSeparator(ExitItem);
}

// Without a grid the answer is clWindow, the colour of the first entry of the box.
qint32 THauptfenster::GridCellColor() const
{
    return DBGrid1 ? DBGrid1->Color() : clWindow;
}

void THauptfenster::SetGridCellColor(qint32 color)
{
    if (DBGrid1)
        DBGrid1->SetColor(color);
}

// The part of the start that needs no settings and no checkbook; the constructor runs it once,
// before the window is shown.
void THauptfenster::FormCreate()
{
    // The hint handler is ShowHint: the hints of controls reach it through
    // eventFilter(), those of menu items as status tips through event().
    m_helpFile = HelpFileName();
    ScaleFormToScreen(*this, 763, 447);
    ComboBox1->setCurrentIndex(0);
    // The value for a start without a saved colour: FormShow presets the two bar flags before it
    // reads the settings, but not this field.
    m_state.gridColour = clWindow;
}

// Runs once, at the first showEvent, and brings the saved state into the window: first the
// defaults, then the settings over them, then the bars, the checkbook directory, the colour and
// last the binding. The defaults must precede ReadSettings, or they would wipe out what it read.
void THauptfenster::FormShow()
{
    m_state.toolbarShown = true;
    m_state.navigatorShown = true;
    m_hooks.setProgramDirectory(m_state);
    // Taken between the two calls on purpose: it is the directory as setProgramDirectory leaves
    // it, before ReadSettings can put the saved one in its place.
    const QString fallback = m_state.checkbookDirectory;
    ReadSettings(m_state);

    Werkzeugleisteausgeschaltet1->setChecked(m_state.toolbarShown);
    SpeedPanel->setVisible(m_state.toolbarShown);
    Datenbanksteuerungaus1->setChecked(m_state.navigatorShown);
    Panel1->setVisible(m_state.navigatorShown);

    // A server that cannot be reached says why; the program starts on the
    // default checkbook then, as for a database without one.
    if (IsServerLocation(m_state.checkbookDirectory)) {
        // Stays false when HasCheckbook throws, because RunGuarded reports the error and returns.
        // A server that fails and a database without a checkbook thus both lead to the fallback.
        bool there = false;
        RunGuarded([&] { there = HasCheckbook(m_state.checkbookDirectory); });
        if (!there)
            m_state.checkbookDirectory = fallback;
    } else {
        m_state.checkbookDirectory = StartCheckbook(m_state, fallback);
    }

    // Zero stands for no colour: the grid then keeps the one it has, and the switch below treats
    // the value as clWindow.
    if (m_state.gridColour != 0)
        SetGridCellColor(m_state.gridColour);
    // The colour scheme box shows the scheme the grid is drawn in; a colour
    // that is none of its entries shows none.
    switch (m_state.gridColour == 0 ? clWindow : m_state.gridColour) {
    case clWindow:
        ComboBox1->setCurrentIndex(0);
        break;
    case 0xC0C0C0:
        ComboBox1->setCurrentIndex(1);
        break;
    case 0x808080:
        ComboBox1->setCurrentIndex(2);
        break;
    default:
        // Index -1 leaves the box without a selection, while the grid and m_state keep the colour.
        ComboBox1->setCurrentIndex(-1);
        break;
    }

    // Without a checkbook layer there is nothing to bind yet.
    if (m_hooks.bindCheckbook) {
        // The title and the location are set before the binding. If bindCheckbook throws, FormShow
        // ends there: the window already names the checkbook, but no new check is begun and
        // DateEdit1 is not focused.
        ShowCheckbook(m_state.checkbookDirectory);
        m_hooks.bindCheckbook(m_state.checkbookDirectory);
        if (m_hooks.appendCheck)
            m_hooks.appendCheck();
    }
    if (DateEdit1)
        DateEdit1->setFocus();
}

// Decides whether the window may close; closeEvent passes canClose in as true. The typed check is
// settled before the question is asked, so it has already been saved or given up when the user
// then answers "Nein" and stays.
void THauptfenster::FormCloseQuery(bool &canClose)
{
    // A typed check is not lost without a word: saved, given up, or the
    // program stays.
    if (m_hooks.settlePendingCheck && !m_hooks.settlePendingCheck()) {
        canClose = false;
        return;
    }
    // Only "Nein" keeps the program running; the question's own close box
    // lets the close go on.
    canClose = AskQuestion(QStringLiteral("Möchten Sie wirklich Talvero beenden?")) != MessageBoxAnswer::Nein;
}

// Writes the settings at the end of the program, after FormCloseQuery has agreed.
void THauptfenster::FormClose()
{
    // Copied first because setProgramDirectory works on the same m_state and may set its checkbook
    // directory, which is where FormShow takes the fallback from. The copy makes sure that the
    // checkbook open at the end is the one handed to WriteSettings.
    const QString directory = m_state.checkbookDirectory;
    m_hooks.setProgramDirectory(m_state);
    WriteSettings(m_state, directory);
}

// Like most command handlers below, this one only passes on to a hook. An unset hook makes
// Required throw, and the guard around the menu item or button turns that into a message.
void THauptfenster::Neu1Click()
{
    Required(m_hooks.createCheckbook)();
}

void THauptfenster::OpenItemClick()
{
    Required(m_hooks.openCheckbook)();
}

void THauptfenster::CsvExportItemClick()
{
    Required(m_hooks.exportCsv)();
}

// Goes through close() and so through closeEvent; the menu item, the toolbar button and the
// window's own close button all meet the same questions.
void THauptfenster::ExitItemClick()
{
    close();
}

// Changes the order of the checks and then sets both menu marks. The guard does its work however
// the method is left, also when setCheckOrder throws. Suppose F12 asks for "Schecknummer", the
// change fails and checkOrder still answers "Ausstelldatum": nachDatum1 keeps its mark and
// nachSchecknummer1 stays without one.
void THauptfenster::orderBy(const QString &indexField)
{
    const auto marks = qScopeGuard([this, &indexField] {
        // The marks follow the order really in force; the wanted one counts only without a
        // checkOrder hook. The hook is called from the guard's destructor and must not throw, as
        // an exception there ends the program.
        const QString shown = m_hooks.checkOrder ? m_hooks.checkOrder() : indexField;
        nachDatum1->setChecked(shown.compare(QStringLiteral("Ausstelldatum"), Qt::CaseInsensitive) == 0);
        nachSchecknummer1->setChecked(shown.compare(QStringLiteral("Schecknummer"), Qt::CaseInsensitive) == 0);
    });
    Required(m_hooks.setCheckOrder)(indexField);
}

void THauptfenster::nachDatum1Click()
{
    orderBy(QStringLiteral("Ausstelldatum"));
}

void THauptfenster::nachSchecknummer1Click()
{
    orderBy(QStringLiteral("Schecknummer"));
}

// Shows the name and location of a checkbook without opening or binding anything, and leaves
// m_state alone; the caller does the rest. An empty location hides the right part of the status
// bar.
void THauptfenster::ShowCheckbook(const QString &location)
{
    setWindowTitle(QStringLiteral("Talvero 97 \u2013 %1").arg(CheckbookShortName(location)));
    StatusBarRight->setText(CheckbookLocationText(location));
    StatusBarRight->setToolTip(StatusBarRight->text());
    StatusBarRight->setVisible(!location.isEmpty());
}

void THauptfenster::SummenderoffenenSchecks1Click()
{
    Required(m_hooks.showSums)();
}

void THauptfenster::SummederScheckarten1Click()
{
    Required(m_hooks.showOverview)();
}

void THauptfenster::Scheckbuchen2Click()
{
    Required(m_hooks.showBooking)();
}

void THauptfenster::SpeedButton7Click()
{
    Required(m_hooks.showBooking)();
}

void THauptfenster::Diagramm1Click()
{
    Required(m_hooks.showChart)();
}

void THauptfenster::Scheckbuchen1Click()
{
    Required(m_hooks.showBooking)();
}

void THauptfenster::Suchen1Click()
{
    Required(m_hooks.search)();
}

void THauptfenster::Scheckbersichtdrucken1Click()
{
    Required(m_hooks.showPrinting)();
}

void THauptfenster::SpeedButton5Click()
{
    Required(m_hooks.showPrinting)();
}

void THauptfenster::Ausdruckanpassen1Click()
{
    Required(m_hooks.designLayout)();
}

void THauptfenster::mglicheScheckarten1Click()
{
    Required(m_hooks.showCheckTypes)();
}

void THauptfenster::Schecklschen1Click()
{
    Required(m_hooks.deleteCheck)();
}

// The item's mark leads, and the state and the panel follow it. With the bar shown, Qt clears the
// mark on a click, the code in addItem sets it again, and the line below clears it: one click, one
// change. Without the step in addItem the two changes would cancel each other out.
void THauptfenster::Werkzeugleisteausgeschaltet1Click()
{
    Werkzeugleisteausgeschaltet1->setChecked(!Werkzeugleisteausgeschaltet1->isChecked());
    // Kept in m_state as well, since FormClose writes the settings from there and not from the
    // widgets.
    m_state.toolbarShown = Werkzeugleisteausgeschaltet1->isChecked();
    SpeedPanel->setVisible(m_state.toolbarShown);
}

void THauptfenster::Datenbanksteuerungaus1Click()
{
    Datenbanksteuerungaus1->setChecked(!Datenbanksteuerungaus1->isChecked());
    m_state.navigatorShown = Datenbanksteuerungaus1->isChecked();
    Panel1->setVisible(m_state.navigatorShown);
}

// Looks for the help file in filesDirectory, then in programDirectory if that one is empty, and
// asks CurrentProgramLayout only when both are. The first directory that is not empty decides: a
// file missing there is an error, and no other directory is tried.
void THauptfenster::Hilfe1Click()
{
    // The help is read in place: beside the executable, or among the
    // installed program's files.
    QString directory = m_state.filesDirectory.isEmpty() ? m_state.programDirectory : m_state.filesDirectory;
    if (directory.isEmpty())
        directory = CurrentProgramLayout().filesDirectory;
    const QString file = FindFileNoCase(directory, m_helpFile);
    if (file.isEmpty())
        throw Exception(QStringLiteral("Die Hilfedatei %1 ist im Programmverzeichnis %2 nicht vorhanden.")
                            .arg(m_helpFile, directory));
    // Made at the first call and kept, so later calls use the same window; closeEvent closes it.
    if (!m_helpWindow)
        m_helpWindow = std::make_unique<HelpWindow>();
    m_helpWindow->ShowContents(file);
}

// The box is made at the first call and used again afterwards. If there is neither a box nor a
// MakeAboutBox, Required throws as it does for an unset hook.
void THauptfenster::About1Click()
{
    if (!AboutBox && MakeAboutBox)
        AboutBox = MakeAboutBox();
    Required(AboutBox)->exec();
}

// Turns the chosen entry into a colour. Index 0 and an empty selection both fall to the default
// branch and give clWindow.
void THauptfenster::ComboBox1Change()
{
    qint32 color = clWindow;
    switch (ComboBox1->currentIndex()) {
    case 1:
        color = 0xC0C0C0;
        break;
    case 2:
        color = 0x808080;
        break;
    default:
        break;
    }
    // Must come before the next statement, which reads the colour back from the grid, so that the
    // settings receive what the grid really uses.
    SetGridCellColor(color);
    // Without a grid the pick still reaches the settings.
    m_state.gridColour = DBGrid1 ? GridCellColor() : color;
}

// The window's own keys. F2 and F3 do nothing while their control is missing, whereas F4 and F5
// throw without their hook. F1, F6 to F9, F11 and F12 are not here because they are menu
// shortcuts.
void THauptfenster::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Only the key counts, not Shift, Ctrl or Alt.
    Q_UNUSED(shift);
    switch (key) {
    case Qt::Key_F2:
        if (DBGrid1)
            DBGrid1->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F3:
        if (DBLookupCombo1)
            DBLookupCombo1->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_F4:
        Required(m_hooks.insertCheck)();
        break;
    case Qt::Key_F5:
        Required(m_hooks.appendCheck)();
        break;
    default:
        break;
    }
}

void THauptfenster::ShowHint(const QString &hint)
{
    StatusBar->setText(hint);
}

// Menu items send their hints as status tips. The result true ends the handling here, as the hint
// line is a plain label that QMainWindow knows nothing of.
bool THauptfenster::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// Installed on the application, so it sees the events of other windows and of objects that are no
// widgets. Each branch therefore checks isWidgetType() before its cast and window() before it acts
// for this window. Three matters pass through in turn: hints, menu shortcuts and the window's own
// keys.
bool THauptfenster::eventFilter(QObject *watched, QEvent *event)
{
    // The hint rule: while the mouse rests over a control of this window the
    // status bar shows its hint. Leaving a control returns the mouse to its
    // parent; entering another one follows at once.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() == this) {
            // When the mouse leaves the window itself there is no parent, and StatusHintAt
            // receives a null pointer.
            const QWidget *under = event->type() == QEvent::Enter ? widget : widget->parentWidget();
            ShowHint(StatusHintAt(under));
        }
    }

    // The menu shortcuts come before the focused control: a text field would
    // otherwise keep Strg+A for itself as "select all".
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is taken out before the comparison, since the stored shortcuts do not
        // have it. Strg+A becomes Ctrl with Key_A and equals the shortcut of Ausdruckanpassen1.
        const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        if (m_menuShortcuts.contains(pressed)) {
            // An accepted override would tell Qt that the control wants the key for itself.
            // Ignoring the event and returning true keeps it from the control, and Qt goes on to
            // trigger the menu item.
            event->ignore();
            return true;
        }
    }

    // A key event travels from the focused control up to the window; the key
    // handler runs once, when the event reaches its first receiver. What the
    // handler does can move the focus (an error box takes it while it is
    // shown), so a step up the way of the same event is told apart by the
    // event and the receivers it has already passed, not by the focus.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Example: F2 is pressed in a text field. The field has the focus and is first, so the
        // handler runs and moves the focus to the grid. The same event then climbs to the field's
        // parent, which is an ancestor of the last receiver, and so it counts as passed up and the
        // handler does not run again.
        const bool passedUp = event == m_keyInFlight && m_keyReceiver && widget->isAncestorOf(m_keyReceiver);
        QWidget *focus = QApplication::focusWidget();
        // With no focused control the window itself is the first receiver.
        const bool first = !passedUp && (focus ? widget == focus : widget == this);
        // Both are noted before the handler runs, and for widgets of other windows too, so that
        // the next step up can be recognised.
        m_keyInFlight = event;
        m_keyReceiver = widget;
        if (first && widget->window() == this) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The key is not used up: the event goes on to the control after the handler, whatever
            // FormKeyDown did with it.
            RunGuarded([this, key] { FormKeyDown(key->key(), key->modifiers()); });
        }
    } else if (event->type() == QEvent::KeyRelease) {
        // The press has gone its whole way; the next press may reuse the
        // address of its event.
        m_keyInFlight = nullptr;
    }
    return QMainWindow::eventFilter(watched, event);
}

void THauptfenster::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The show handler runs once: the main window is never hidden while the
    // program runs.
    if (m_shown)
        return;
    // Set before FormShow runs, so that neither an error in it nor a further show event, such as
    // one during a message box, starts it a second time.
    m_shown = true;
    RunGuarded([this] { FormShow(); });
}

// Asks first, then saves, then closes. FormClose runs only once the close is certain, so a refused
// close writes no settings.
void THauptfenster::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    // If the query ends in an error or a silent abort, canClose may still hold the true it began
    // with. It is set to false here, so that a failed attempt to save the typed check keeps the
    // window open.
    if (!RunGuarded([this, &canClose] { FormCloseQuery(canClose); }))
        canClose = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    // A failed write of the settings is reported; the program ends all the
    // same.
    RunGuarded([this] { FormClose(); });
    // The help window has no parent and would stay open by itself; by default Qt ends the program
    // only when the last window is closed.
    if (m_helpWindow)
        m_helpWindow->close();
    event->accept();
}
