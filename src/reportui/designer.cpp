// SPDX-License-Identifier: GPL-3.0-or-later
// The list designer's window: its entry points, the frame around the project
// tree, the editors and the page view (actions, menus, tool bar, status
// line), loading, saving and the close question.
#include "reportui/designer.h"

#include "reportui/designer_model.h"
#include "reportui/designer_parts.h"
#include "reportui/designer_preview.h"
#include "reportui/designer_widgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace reportlib {

namespace {

// The standard redo key differs by platform and need not include Ctrl+Y, so that is tested by
// hand. The modifiers must be Ctrl alone for this last test. The keys here have to cover the
// shortcuts BuildWindow gives the undo and redo actions.
bool IsUndoOrRedo(const QKeyEvent *key)
{
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
           (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier);
}

} // namespace

// --- the entry points ---------------------------------------------------

void InstallListDesigner()
{
    // The lambda captures nothing, so it stays valid for as long as the library keeps it. It
    // ignores the library object and the number passed in, and reads the defined fields at the
    // moment of the call, not at the time of registering.
    TReportLib::SetDesignLayoutHook([](TReportLib &, qint16, QWidget *window, const QString &title,
                                       const QString &projectFile) {
        return RunListDesigner(window, title, projectFile, TReportLib::DefinedFields());
    });
}

// Loading comes before exec, so declining the default layout ends the run without the designer
// ever showing. ResultOk means only that the window was open and has closed; it does not tell
// whether anything was saved.
qint16 RunListDesigner(QWidget *window, const QString &title, const QString &projectFile,
                       const QList<TReportField> &fields)
{
    TListDesigner designer(window, title, projectFile, fields);
    if (!designer.LoadProject())
        return ResultCancelled;
    designer.exec();
    return ResultOk;
}

// --- the window -----------------------------------------------------------

TListDesigner::TListDesigner(QWidget *parent, const QString &title, const QString &projectFile,
                             const QList<TReportField> &fields)
    : QDialog(parent), m_title(title), m_path(projectFile), m_fields(fields), m_undo(new QUndoStack(this))
{
    setObjectName(QStringLiteral("listdesigner"));
    setWindowTitle(title);
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_sampleFields = SampleFields(m_fields, &m_sampled);
    // The default layout holds the place until LoadProject replaces it, so that the selection and
    // the refresh below already have a project to work on.
    m_project = TListProject::DefaultFor([&] {
        QStringList names;
        for (const TReportField &field : std::as_const(m_fields))
            names.append(field.name);
        return names;
    }());
    BuildWindow();
    // The signal comes in both directions, so the status also returns to "gespeichert" when
    // undoing leads back to the saved step.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this] { RefreshStatus(); });
    // Installed on the application, because the keys to be caught go to whichever field has the
    // focus. The filter therefore sees the events of other windows too and has to sort them out
    // itself.
    qApp->installEventFilter(this);
    // A project without columns opens on the page settings, since there is no column 0 to select.
    selectSection(m_project.columns.isEmpty() ? Page : Column);
    if (!m_project.columns.isEmpty())
        selectColumn(0);
    Refresh();
}

TListDesigner::~TListDesigner()
{
    // Goes first, so that no event is filtered through a half-destroyed window.
    qApp->removeEventFilter(this);
    // The stack announces its clearing while it goes; by the time the
    // children are deleted the widgets it would update are gone.
    m_undo->disconnect(this);
    // Deleted by hand, ahead of the other children, while the actions that follow the stack still
    // exist.
    delete m_undo;
}

bool TListDesigner::LoadProject()
{
    QStringList names;
    for (const TReportField &field : std::as_const(m_fields))
        names.append(field.name);
    // Only the status Damaged leads to a question; with any other status the project in the result
    // is taken as it is.
    TLoadResult result = LoadListProject(m_path, names);
    if (result.status == TLoadStatus::Damaged) {
        // The box hangs on the parent window, as RunListDesigner loads before the designer itself
        // is visible.
        QMessageBox box(QMessageBox::Warning, m_title,
                        result.message + QStringLiteral("\n\nMit dem Standardlayout beginnen? Die Datei bleibt "
                                                        "unverändert, bis Sie speichern."),
                        QMessageBox::NoButton, parentWidget());
        box.setObjectName(QStringLiteral("defektfrage"));
        QPushButton *yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        // Escape and the close box count as "Nein" through the escape button. Returning here
        // leaves the project and the undo stack untouched.
        if (box.clickedButton() != yes)
            return false;
        // Replaced in memory only. The stack starts clean below, so closing without a change asks
        // nothing and the damaged file stays as it is.
        result.project = TListProject::DefaultFor(names);
    }
    // Steps recorded for the former project must not be undone onto the new one. The project then
    // goes in through ApplyProject and not through Change, so loading is no step the user could
    // undo.
    m_undo->clear();
    ApplyProject(result.project);
    m_undo->setClean();
    // Selected anew, because the loaded project may have fewer columns than the one before, and
    // the old index could lie beyond its end.
    selectSection(m_project.columns.isEmpty() ? Page : Column);
    if (!m_project.columns.isEmpty())
        selectColumn(0);
    // Called directly, since cleanChanged is not emitted when the stack was clean already.
    RefreshStatus();
    return true;
}

bool TListDesigner::isModified() const
{
    // Compares positions on the undo stack, not the project with the file: undoing back to the
    // step last saved counts as unmodified again.
    return !m_undo->isClean();
}

// The order matters: the actions come first because the menus, the tool bar and the project tree
// share them, and the loop over the push buttons near the end must find every button already
// built.
void TListDesigner::BuildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Actions, shared by the menus, the tool bar and the buttons.
    auto *saveAction = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("&Speichern"), this);
    saveAction->setObjectName(QStringLiteral("speichern"));
    saveAction->setShortcut(QKeySequence::Save);
    saveAction->setToolTip(QStringLiteral("Das Layout in die Projektdatei schreiben (Strg+S)"));
    connect(saveAction, &QAction::triggered, this, [this] { Save(); });
    auto *printerAction = new QAction(QStringLiteral("Druck&ereinrichtung..."), this);
    printerAction->setObjectName(QStringLiteral("druckereinrichtungAktion"));
    printerAction->setToolTip(QStringLiteral("Drucker, Papierzufuhr, Duplex und Exemplare dieser Liste"));
    connect(printerAction, &QAction::triggered, this, &TListDesigner::EditPrinterSettings);
    auto *closeAction = new QAction(QStringLiteral("S&chließen"), this);
    closeAction->setToolTip(QStringLiteral("Den Entwurf schließen (fragt nach ungespeicherten Änderungen)"));
    connect(closeAction, &QAction::triggered, this, &TListDesigner::reject);

    // The stack itself keeps the enabled state and the text of this action up to date, putting the
    // prefix before the text of the step: "Spaltenbreite ziehen" becomes "Rückgängig:
    // Spaltenbreite ziehen".
    QAction *undoAction = m_undo->createUndoAction(this, QStringLiteral("Rückgängig:"));
    undoAction->setObjectName(QStringLiteral("rueckgaengig"));
    undoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undoAction->setToolTip(QStringLiteral("Die letzte Änderung zurücknehmen (Strg+Z)"));
    QAction *redoAction = m_undo->createRedoAction(this, QStringLiteral("Wiederherstellen:"));
    redoAction->setObjectName(QStringLiteral("wiederherstellen"));
    redoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    // Fixed keys instead of the platform's standard one, so Ctrl+Y from the tool tip works
    // everywhere. A key added here needs a place in IsUndoOrRedo too, or a text field may keep it
    // for itself.
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redoAction->setToolTip(QStringLiteral("Die zurückgenommene Änderung wiederherstellen (Strg+Y)"));
    // The texts of the empty stack.
    auto setUndoTexts = [undoAction, redoAction, this] {
        if (!m_undo->canUndo())
            undoAction->setText(QStringLiteral("&Rückgängig"));
        if (!m_undo->canRedo())
            redoAction->setText(QStringLiteral("&Wiederherstellen"));
    };
    connect(m_undo, &QUndoStack::indexChanged, this, setUndoTexts);
    // Called once by hand, because the new stack has not signalled anything yet and the actions
    // would start with the bare prefix and its colon.
    setUndoTexts();

    m_addMenu = new QMenu(QStringLiteral("Spalte &hinzufügen"), this);
    m_addMenu->setObjectName(QStringLiteral("spalteHinzufuegenMenu"));
    auto *removeAction = new QAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Spalte &entfernen"), this);
    removeAction->setObjectName(QStringLiteral("spalteEntfernen"));
    removeAction->setToolTip(QStringLiteral("Die gewählte Spalte aus der Liste nehmen"));
    connect(removeAction, &QAction::triggered, this, &TListDesigner::RemoveColumn);
    auto *upAction = new QAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Nach &vorn"), this);
    upAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    upAction->setToolTip(QStringLiteral("Die gewählte Spalte eine Stelle nach links rücken (Alt+Pfeil nach oben)"));
    // The index is read when the action fires, not when it is connected, so the move concerns the
    // column selected then: with column 2 selected it asks for 2 to 1.
    connect(upAction, &QAction::triggered, this, [this] { MoveColumn(m_column, m_column - 1); });
    auto *downAction = new QAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Nach &hinten"), this);
    downAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    downAction->setToolTip(QStringLiteral("Die gewählte Spalte eine Stelle nach rechts rücken (Alt+Pfeil nach unten)"));
    connect(downAction, &QAction::triggered, this, [this] { MoveColumn(m_column, m_column + 1); });
    auto *fitAction = new QAction(QStringLiteral("An Seitenbreite &anpassen"), this);
    fitAction->setObjectName(QStringLiteral("anSeitenbreite"));
    fitAction->setToolTip(QStringLiteral("Die Spaltenbreiten im gleichen Verhältnis auf die druckbare Breite bringen"));
    connect(fitAction, &QAction::triggered, this, &TListDesigner::FitToPageWidth);
    auto *sumAction = new QAction(QStringLiteral("&Summe bilden"), this);
    sumAction->setToolTip(QStringLiteral("Die Summe der gewählten Spalte unter die Liste setzen"));
    connect(sumAction, &QAction::triggered, this, [this] { AddSumOfColumn(m_column); });
    // Actions belonging to the dialog itself keep their shortcuts working throughout the window,
    // independent of the menus that also show them.
    for (QAction *action : {saveAction, undoAction, redoAction, removeAction, upAction, downAction, fitAction, sumAction,
                            printerAction, closeAction})
        addAction(action);

    auto *menuBar = new QMenuBar(this);
    QMenu *fileMenu = menuBar->addMenu(QStringLiteral("&Datei"));
    fileMenu->addAction(saveAction);
    fileMenu->addAction(printerAction);
    fileMenu->addSeparator();
    fileMenu->addAction(closeAction);
    QMenu *editMenu = menuBar->addMenu(QStringLiteral("&Bearbeiten"));
    editMenu->addAction(undoAction);
    editMenu->addAction(redoAction);
    QMenu *columnMenu = menuBar->addMenu(QStringLiteral("S&palte"));
    columnMenu->addMenu(m_addMenu);
    columnMenu->addAction(removeAction);
    columnMenu->addSeparator();
    columnMenu->addAction(upAction);
    columnMenu->addAction(downAction);
    columnMenu->addSeparator();
    columnMenu->addAction(fitAction);
    columnMenu->addAction(sumAction);
    // A QDialog has no menu bar of its own as a main window has; the layout places this one above
    // its contents.
    layout->setMenuBar(menuBar);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(16, 16));
    // Makes a second action that only passes its click on to the first, so the work stays
    // connected in one place. The text is not carried over later: the button keeps saying
    // "Rückgängig" while the menu names the step.
    auto plain = [](QAction *action, const QString &text) {
        // Tool bar buttons show the text without the access key.
        auto *copy = new QAction(action->icon(), text, action->parent());
        copy->setToolTip(action->toolTip());
        QObject::connect(copy, &QAction::triggered, action, &QAction::trigger);
        // changed is emitted for other properties too; only the enabled state is taken from it.
        // With the copy as context object the connection ends when the copy is deleted.
        QObject::connect(action, &QAction::changed, copy, [copy, action] { copy->setEnabled(action->isEnabled()); });
        // The signal reports later changes only, so the state at the start is copied by hand;
        // undo, for one, begins disabled.
        copy->setEnabled(action->isEnabled());
        return copy;
    };
    toolBar->addAction(plain(saveAction, QStringLiteral("Speichern")));
    toolBar->addSeparator();
    toolBar->addAction(plain(undoAction, QStringLiteral("Rückgängig")));
    toolBar->addAction(plain(redoAction, QStringLiteral("Wiederherstellen")));
    toolBar->addSeparator();
    toolBar->addAction(plain(fitAction, QStringLiteral("An Seitenbreite anpassen")));
    toolBar->addAction(plain(printerAction, QStringLiteral("Druckereinrichtung...")));
    layout->addWidget(toolBar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    // Keeps a pane from being dragged down to nothing, where the user might not find it again.
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    QWidget *left = BuildProjectTree(splitter, removeAction, upAction, downAction, fitAction);

    // Middle: the editor of the selection.
    auto *middle = new QWidget(splitter);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(4, 8, 4, 8);
    m_editorCaption = new QLabel(middle);
    m_editorCaption->setObjectName(QStringLiteral("editorTitel"));
    QFont captionFont = m_editorCaption->font();
    captionFont.setBold(true);
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.15);
    m_editorCaption->setFont(captionFont);
    middleLayout->addWidget(m_editorCaption);
    m_editors = new QStackedWidget(middle);
    // The positions in this stack are not the values of TSection: there are eight sections but
    // five editors, and Detail is 4 in the enumeration but 3 here. A new editor put in between
    // shifts those after it.
    m_editors->addWidget(BuildPageEditor());
    m_editors->addWidget(BuildBandEditor());
    m_editors->addWidget(BuildColumnHeaderEditor());
    m_editors->addWidget(BuildDetailEditor());
    m_editors->addWidget(BuildColumnEditor());
    auto *scroll = new QScrollArea(middle);
    scroll->setWidget(m_editors);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // There is no horizontal scroll bar, so the area must never be narrower than the editors plus
    // the vertical bar, or their right edge would be out of reach. Measured only now, when all the
    // editors are in the stack.
    scroll->setMinimumWidth(m_editors->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    middleLayout->addWidget(scroll, 1);

    // Right: the page view.
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 8, 8, 8);
    m_preview = new TDesignerPreview(right);
    m_preview->setFocusPolicy(Qt::ClickFocus);
    m_zoom = new QComboBox(right);
    m_zoom->setObjectName(QStringLiteral("ansicht"));
    // UpdatePreviewSize tests for index 1, so "Seitenbreite" has to stay the second entry.
    m_zoom->addItems({QStringLiteral("Ganze Seite"), QStringLiteral("Seitenbreite")});
    m_zoom->setToolTip(QStringLiteral("Die ganze Seite zeigen oder die Seite auf die Breite der Vorschau vergrößern"));
    auto *viewRow = new QHBoxLayout;
    auto *viewLabel = new QLabel(QStringLiteral("Vorschau der ersten Seite, kursiv: Beispielwerte für leere Felder"), right);
    viewLabel->setWordWrap(true);
    viewRow->addWidget(viewLabel, 1);
    viewRow->addWidget(new QLabel(QStringLiteral("Ansicht:"), right));
    viewRow->addWidget(m_zoom);
    rightLayout->addLayout(viewRow);
    m_previewScroll = new QScrollArea(right);
    m_previewScroll->setObjectName(QStringLiteral("vorschauBereich"));
    m_previewScroll->setWidget(m_preview);
    m_previewScroll->setWidgetResizable(true);
    m_previewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rightLayout->addWidget(m_previewScroll, 1);
    // Connected only after the entries are in and the scroll area exists: filling the empty box
    // already changes its index, and UpdatePreviewSize uses m_previewScroll without testing it.
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { UpdatePreviewSize(); });
    m_previewErrors = new QLabel(right);
    m_previewErrors->setObjectName(QStringLiteral("vorschauFehler"));
    m_previewErrors->setWordWrap(true);
    m_previewErrors->setStyleSheet(QStringLiteral("color: #B00000;"));
    m_previewErrors->hide();
    rightLayout->addWidget(m_previewErrors);
    connect(m_preview, &TDesignerPreview::columnClicked, this, &TListDesigner::selectColumn);
    // The empty merge key makes each width reported a step of its own. The inner lambda holds
    // index and width by reference, so Change has to run it before returning and must not keep it.
    connect(m_preview, &TDesignerPreview::columnWidthChanged, this, [this](int index, double width) {
        selectColumn(index);
        Change(QStringLiteral("Spaltenbreite ziehen"), QString(),
               [&](TListProject &p) { p.columns[index].widthMm = width; });
    });

    // The splitter is already the parent of the middle and right panes; adding all three in turn
    // settles their order, on which the stretch factors and sizes by index below depend.
    splitter->addWidget(left);
    splitter->addWidget(middle);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 0);
    // Extra width goes to the page view alone when the window grows; the tree and the editors keep
    // theirs.
    splitter->setStretchFactor(2, 1);
    // Starting proportions, not fixed pixels: the splitter adjusts them to the width it really
    // gets.
    splitter->setSizes({240, 380, 560});

    // Below: the state of the file and the two buttons.
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 4);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    m_statusState = new QLabel(this);
    m_statusState->setObjectName(QStringLiteral("status"));
    m_status->addWidget(m_statusState, 1);
    m_statusWidth = new QLabel(this);
    m_statusWidth->setObjectName(QStringLiteral("breitenhinweis"));
    m_statusWidth->setStyleSheet(QStringLiteral("color: #B00000;"));
    m_statusWidth->hide();
    m_status->addWidget(m_statusWidth);
    bottom->addWidget(m_status, 1);
    auto *buttons = new QDialogButtonBox(this);
    // ActionRole gives the button no effect on the dialog, so saving leaves the window open. The
    // closing button has RejectRole and reaches reject(), with its question, through the box's
    // rejected signal.
    QPushButton *saveButton = buttons->addButton(QStringLiteral("&Speichern"), QDialogButtonBox::ActionRole);
    saveButton->setObjectName(QStringLiteral("speichernKnopf"));
    saveButton->setToolTip(saveAction->toolTip());
    saveButton->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, [this] { Save(); });
    QPushButton *closeButton = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    closeButton->setObjectName(QStringLiteral("schliessenKnopf"));
    closeButton->setToolTip(closeAction->toolTip());
    closeButton->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &TListDesigner::reject);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    RebuildAddMenu();
    // Enter in a field confirms the field, it presses no button.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // Needs the column list to exist, so BuildProjectTree must have run before.
    m_columns->setFocus();
    resize(1220, 780);
    setMinimumSize(900, 560);
}

void TListDesigner::RefreshStatus()
{
    // The label is made near the end of BuildWindow; a refresh that comes earlier has nothing to
    // write to and returns.
    if (!m_statusState)
        return;
    // Both values go into one arg call, which fills the markers in a single pass. With two calls
    // in a row, a "%2" inside the path would be taken for the second marker.
    m_statusState->setText(QStringLiteral("%1    %2").arg(QDir::toNativeSeparators(m_path),
                                                           isModified() ? QStringLiteral("geändert") : QStringLiteral("gespeichert")));
    // Too wide columns are said, not refused: the list still saves, and
    // "An Seitenbreite anpassen" fixes it in one step.
    const QString overflow = ColumnsOverflowText(m_project);
    m_statusWidth->setText(overflow);
    m_statusWidth->setVisible(!overflow.isEmpty());
}


// --- saving and closing -------------------------------------------------------

bool TListDesigner::Save()
{
    // A wrong expression never enters the project, so saving now would
    // silently write the last good one in place of what the user sees typed.
    for (const TExpressionEdit *edit : findChildren<TExpressionEdit *>()) {
        // isVisibleTo asks whether the field would show if the dialog did, so it holds even before
        // the window appears. Fields on editor pages not in front are passed over; a wrong
        // expression blocks saving only where the user can see it.
        if (!edit->isVisibleTo(this) || !edit->hasError())
            continue;
        QMessageBox box(QMessageBox::Warning, m_title,
                        QStringLiteral("Der Entwurf wurde nicht gespeichert: ein Ausdruck ist fehlerhaft.\n%1")
                            .arg(edit->errorText()),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("ausdrucksfehler"));
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return false;
    }
    QString message;
    // On failure the stack is not marked clean, so the project still counts as modified and
    // closing asks again.
    if (!SaveListProject(m_project, m_path, &message)) {
        QMessageBox box(QMessageBox::Critical, m_title, message, QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("speicherfehler"));
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return false;
    }
    // Marks the present step as the saved one, the point from which isModified measures. The
    // status is refreshed by hand as well, since a stack that was clean before sends no signal.
    m_undo->setClean();
    RefreshStatus();
    return true;
}

bool TListDesigner::MayClose()
{
    if (!isModified())
        return true;
    QMessageBox box(QMessageBox::Question, m_title,
                    QStringLiteral("Änderungen an '%1' speichern?").arg(QFileInfo(m_path).fileName()),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("speicherfrage"));
    QPushButton *yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape and the box's own close button mean "Abbrechen", so dismissing the question never
    // discards changes.
    box.setEscapeButton(cancel);
    box.exec();
    // Closing after "Ja" depends on the saving: if Save fails or refuses a wrong expression, its
    // false keeps the window open with the changes in it. "Nein" gives true, "Abbrechen" false.
    if (box.clickedButton() == yes)
        return Save();
    return box.clickedButton() == no;
}

// When MayClose says no, the base class is not called, so the modal loop in RunListDesigner simply
// goes on.
void TListDesigner::reject()
{
    if (MayClose())
        QDialog::reject();
}

void TListDesigner::UpdatePreviewSize()
{
    // Fitted to the width, the page view is as tall as the page is at that
    // width and the area scrolls; else it takes the area as it is.
    const int height = m_zoom->currentIndex() == 1
                           ? int(m_previewScroll->viewport()->width() * m_project.pageHeightMm() /
                                 std::max(1.0, m_project.pageWidthMm())) + 24
                           : 0;
    // A new height can bring or remove the vertical scroll bar, which resizes the viewport and
    // leads back here through eventFilter; an unchanged height ends that round.
    if (m_preview->minimumHeight() != height)
        m_preview->setMinimumHeight(height);
}

bool TListDesigner::eventFilter(QObject *watched, QEvent *event)
{
    // The pointer is tested because the application's filter may be asked before the area exists.
    // The event is not consumed: it runs on to the base class below, and the viewport still
    // handles its resize.
    if (m_previewScroll && watched == m_previewScroll->viewport() && event->type() == QEvent::Resize)
        UpdatePreviewSize();
    // Strg+Z and Strg+Y undo the designer's steps even in a text field,
    // which would otherwise take them for its own undo.
    if (event->type() == QEvent::ShortcutOverride) {
        // Not every watched object is a widget, hence the cast with its null test. Comparing the
        // window leaves message boxes and other dialogs their own undo keys.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && IsUndoOrRedo(static_cast<QKeyEvent *>(event))) {
            // Qt sends ShortcutOverride ahead of the shortcut, and a widget accepting it claims
            // the key as ordinary input. Ignoring the event and returning true keeps it from the
            // field, so the key goes on to the undo or redo action.
            event->ignore();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}


} // namespace reportlib
