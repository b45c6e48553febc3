// SPDX-License-Identifier: GPL-3.0-or-later
// The layout designer for list projects.
#include "reportui/designer.h"

#include "reportui/designer_model.h"
#include "reportui/designer_preview.h"
#include "reportui/designer_widgets.h"
#include "reportui/reportdialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace reportlib {

namespace {

// One change of the project: the whole project before and after, so that
// undo restores it exactly whatever the change was.
class TProjectCommand : public QUndoCommand {
public:
    TProjectCommand(TListDesigner *designer, TListProject before, TListProject after, const QString &text,
                    QString mergeKey)
        : QUndoCommand(text), m_designer(designer), m_before(std::move(before)), m_after(std::move(after)),
          m_key(std::move(mergeKey))
    {
    }
    void undo() override { m_designer->ApplyProject(m_before); }
    void redo() override { m_designer->ApplyProject(m_after); }
    int id() const override { return m_key.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const TProjectCommand *>(other);
        if (next->m_key != m_key)
            return false;
        m_after = next->m_after;
        setObsolete(m_after == m_before);
        return true;
    }

private:
    TListDesigner *m_designer;
    TListProject m_before;
    TListProject m_after;
    QString m_key;
};

const char16_t *const SectionNames[] = {u"Seite",     u"Titel",    u"Seitenkopf",      u"Spaltenkopf",
                                        u"Detailzeile", u"Seitenfuß", u"Zusammenfassung"};

const char16_t *const AlignNames[] = {u"Links", u"Zentriert", u"Rechts"};

const char16_t *const FormatNames[] = {u"Text",          u"Zahl",           u"Betrag",
                                       u"Datum",         u"Gebucht als Text", u"Gebucht als Haken",
                                       u"Benutzerdefiniert"};

// The paper sizes offered, by their QPageSize keys, and their German names.
const struct {
    const char16_t *key;
    const char16_t *name;
} Papers[] = {{u"A4", u"A4 (210 × 297 mm)"},   {u"A5", u"A5 (148 × 210 mm)"},
              {u"A3", u"A3 (297 × 420 mm)"},   {u"Letter", u"Letter (216 × 279 mm)"},
              {u"Legal", u"Legal (216 × 356 mm)"}, {u"Custom", u"Benutzerdefiniert"}};

QDoubleSpinBox *MmSpin(QWidget *parent, const QString &name, double maximum, const QString &tip)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(0, maximum);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    spin->setSuffix(QStringLiteral(" mm"));
    spin->setToolTip(tip);
    spin->setAccelerated(true);
    spin->setMaximumWidth(130);
    return spin;
}

QComboBox *AlignCombo(QWidget *parent, const QString &name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const char16_t *align : AlignNames)
        combo->addItem(QString::fromUtf16(align));
    combo->setToolTip(QStringLiteral("Ausrichtung des Textes in seinem Feld"));
    return combo;
}

// Setters that leave a widget alone when it already shows the value, so
// that refreshing while the user types keeps the cursor where it is.
void Show(QDoubleSpinBox *spin, double value)
{
    if (std::abs(spin->value() - value) > 1e-9) {
        const QSignalBlocker block(spin);
        spin->setValue(value);
    }
}
void Show(QSpinBox *spin, int value)
{
    if (spin->value() != value) {
        const QSignalBlocker block(spin);
        spin->setValue(value);
    }
}
void Show(QComboBox *combo, int index)
{
    if (combo->currentIndex() != index) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
}
void Show(QCheckBox *box, bool checked)
{
    if (box->isChecked() != checked) {
        const QSignalBlocker block(box);
        box->setChecked(checked);
    }
}
void Show(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text) {
        const QSignalBlocker block(edit);
        edit->setText(text);
    }
}

QLabel *BuddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QString Millimetres(double mm)
{
    return QLocale().toString(mm, 'f', 1) + QStringLiteral(" mm");
}

QStringList Expressions(const TListProject &project)
{
    QStringList result;
    for (const TListColumn &column : project.columns)
        result.append(column.expression);
    return result;
}

bool IsUndoOrRedo(const QKeyEvent *key)
{
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
           (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier);
}

} // namespace

// --- the entry points ---------------------------------------------------

void InstallListDesigner()
{
    TReportLib::SetDesignLayoutHook([](TReportLib &, qint16, QWidget *window, const QString &title,
                                       const QString &projectFile) {
        return RunListDesigner(window, title, projectFile, TReportLib::DefinedFields());
    });
}

qint16 RunListDesigner(QWidget *window, const QString &title, const QString &projectFile,
                       const QList<TReportField> &fields)
{
    TListDesigner designer(window, title, projectFile, fields);
    if (!designer.LoadProject())
        return ResultCancelled;
    designer.exec();
    return ResultOk;
}

// --- the column list ------------------------------------------------------

TColumnList::TColumnList(QWidget *parent) : QListWidget(parent)
{
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

bool TColumnList::acceptsDrag(const QDropEvent *event) const
{
    // Only rows of this list: a drag from elsewhere has another source.
    return (!event->source() || event->source() == this) && currentRow() >= 0 &&
           event->mimeData()->hasFormat(model()->mimeTypes().value(0));
}

void TColumnList::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsDrag(event))
        return event->ignore();
    QListWidget::dragEnterEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TColumnList::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrag(event))
        return event->ignore();
    QListWidget::dragMoveEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TColumnList::dropEvent(QDropEvent *event)
{
    const int from = currentRow();
    if (from < 0 || !acceptsDrag(event)) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex target = indexAt(pos);
    int row = int(count());
    if (target.isValid())
        row = pos.y() > visualRect(target).center().y() ? target.row() + 1 : target.row();
    const int to = row > from ? row - 1 : row;
    // Not a move for the view: the list is rebuilt from the project, and a
    // move action would make the drag remove the dragged row again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (to != from)
        emit columnMoved(from, to);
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
    m_project = TListProject::DefaultFor([&] {
        QStringList names;
        for (const TReportField &field : std::as_const(m_fields))
            names.append(field.name);
        return names;
    }());
    BuildWindow();
    connect(m_undo, &QUndoStack::cleanChanged, this, [this] { RefreshStatus(); });
    qApp->installEventFilter(this);
    selectSection(m_project.columns.isEmpty() ? Page : Column);
    if (!m_project.columns.isEmpty())
        selectColumn(0);
    Refresh();
}

TListDesigner::~TListDesigner()
{
    qApp->removeEventFilter(this);
    // The stack announces its clearing while it goes; by the time the
    // children are deleted the widgets it would update are gone.
    m_undo->disconnect(this);
    delete m_undo;
}

bool TListDesigner::LoadProject()
{
    QStringList names;
    for (const TReportField &field : std::as_const(m_fields))
        names.append(field.name);
    TLoadResult result = LoadListProject(m_path, names);
    if (result.status == TLoadStatus::Damaged) {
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
        if (box.clickedButton() != yes)
            return false;
        result.project = TListProject::DefaultFor(names);
    }
    m_undo->clear();
    ApplyProject(result.project);
    m_undo->setClean();
    selectSection(m_project.columns.isEmpty() ? Page : Column);
    if (!m_project.columns.isEmpty())
        selectColumn(0);
    RefreshStatus();
    return true;
}

bool TListDesigner::isModified() const
{
    return !m_undo->isClean();
}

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

    QAction *undoAction = m_undo->createUndoAction(this, QStringLiteral("Rückgängig:"));
    undoAction->setObjectName(QStringLiteral("rueckgaengig"));
    undoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undoAction->setToolTip(QStringLiteral("Die letzte Änderung zurücknehmen (Strg+Z)"));
    QAction *redoAction = m_undo->createRedoAction(this, QStringLiteral("Wiederherstellen:"));
    redoAction->setObjectName(QStringLiteral("wiederherstellen"));
    redoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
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
    layout->setMenuBar(menuBar);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(16, 16));
    auto plain = [](QAction *action, const QString &text) {
        // Tool bar buttons show the text without the access key.
        auto *copy = new QAction(action->icon(), text, action->parent());
        copy->setToolTip(action->toolTip());
        QObject::connect(copy, &QAction::triggered, action, &QAction::trigger);
        QObject::connect(action, &QAction::changed, copy, [copy, action] { copy->setEnabled(action->isEnabled()); });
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
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    // Left: the bands and the column list.
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(8, 8, 4, 8);
    m_bands = new QListWidget(left);
    m_bands->setObjectName(QStringLiteral("bereiche"));
    m_bands->setToolTip(QStringLiteral("Die Seite und die Bereiche der Liste: wählen Sie einen, um ihn einzustellen"));
    for (const char16_t *name : SectionNames)
        m_bands->addItem(QString::fromUtf16(name));
    m_bands->setMaximumHeight(m_bands->sizeHintForRow(0) * int(std::size(SectionNames)) + 2 * m_bands->frameWidth() + 4);
    leftLayout->addWidget(BuddyLabel(QStringLiteral("Be&reiche:"), m_bands, left));
    leftLayout->addWidget(m_bands);
    m_columns = new TColumnList(left);
    m_columns->setObjectName(QStringLiteral("spalten"));
    m_columns->setToolTip(QStringLiteral("Die Spalten der Detailzeile von links nach rechts; ziehen Sie eine Spalte, "
                                         "um sie zu verschieben"));
    leftLayout->addSpacing(6);
    leftLayout->addWidget(BuddyLabel(QStringLiteral("Spa&lten:"), m_columns, left));
    leftLayout->addWidget(m_columns, 1);
    auto *columnButtons = new QHBoxLayout;
    m_addButton = new QPushButton(QStringLiteral("&Hinzufügen"), left);
    m_addButton->setObjectName(QStringLiteral("hinzufuegen"));
    m_addButton->setToolTip(QStringLiteral("Eine Spalte für ein Feld oder einen Ausdruck anfügen"));
    m_addButton->setMenu(m_addMenu);
    m_removeButton = new QPushButton(QStringLiteral("E&ntfernen"), left);
    m_removeButton->setObjectName(QStringLiteral("entfernen"));
    m_removeButton->setToolTip(removeAction->toolTip());
    connect(m_removeButton, &QPushButton::clicked, this, &TListDesigner::RemoveColumn);
    m_upButton = new QToolButton(left);
    m_upButton->setObjectName(QStringLiteral("nachVorn"));
    m_upButton->setDefaultAction(upAction);
    m_upButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_upButton->setFocusPolicy(Qt::StrongFocus);
    m_downButton = new QToolButton(left);
    m_downButton->setObjectName(QStringLiteral("nachHinten"));
    m_downButton->setDefaultAction(downAction);
    m_downButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_downButton->setFocusPolicy(Qt::StrongFocus);
    columnButtons->addWidget(m_addButton);
    columnButtons->addWidget(m_removeButton);
    columnButtons->addStretch();
    columnButtons->addWidget(m_upButton);
    columnButtons->addWidget(m_downButton);
    leftLayout->addLayout(columnButtons);
    m_fitButton = new QPushButton(QStringLiteral("&An Seitenbreite anpassen"), left);
    m_fitButton->setObjectName(QStringLiteral("anpassen"));
    m_fitButton->setToolTip(fitAction->toolTip());
    connect(m_fitButton, &QPushButton::clicked, this, &TListDesigner::FitToPageWidth);
    leftLayout->addWidget(m_fitButton);

    // A list follows its selection, not its current item: the focus gives a
    // list a current item of its own, which must not switch the editor.
    connect(m_bands, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> items = m_bands->selectedItems();
        if (!m_refreshing && !items.isEmpty())
            selectSection(TSection(m_bands->row(items.constFirst())));
    });
    connect(m_columns, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> items = m_columns->selectedItems();
        if (!m_refreshing && !items.isEmpty())
            selectColumn(m_columns->row(items.constFirst()));
    });
    connect(m_columns, &TColumnList::columnMoved, this, &TListDesigner::MoveColumn);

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
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { UpdatePreviewSize(); });
    m_previewErrors = new QLabel(right);
    m_previewErrors->setObjectName(QStringLiteral("vorschauFehler"));
    m_previewErrors->setWordWrap(true);
    m_previewErrors->setStyleSheet(QStringLiteral("color: #B00000;"));
    m_previewErrors->hide();
    rightLayout->addWidget(m_previewErrors);
    connect(m_preview, &TDesignerPreview::columnClicked, this, &TListDesigner::selectColumn);
    connect(m_preview, &TDesignerPreview::columnWidthChanged, this, [this](int index, double width) {
        selectColumn(index);
        Change(QStringLiteral("Spaltenbreite ziehen"), QString(),
               [&](TListProject &p) { p.columns[index].widthMm = width; });
    });

    splitter->addWidget(left);
    splitter->addWidget(middle);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 0);
    splitter->setStretchFactor(2, 1);
    splitter->setSizes({240, 380, 560});

    // Below: the state of the file and the two buttons.
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 4);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    m_statusState = new QLabel(this);
    m_statusState->setObjectName(QStringLiteral("status"));
    m_status->addWidget(m_statusState, 1);
    bottom->addWidget(m_status, 1);
    auto *buttons = new QDialogButtonBox(this);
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
    m_columns->setFocus();
    resize(1220, 780);
    setMinimumSize(900, 560);
}

QWidget *TListDesigner::BuildPageEditor()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *paperGroup = new QGroupBox(QStringLiteral("Papier"), page);
    auto *paperForm = new QFormLayout(paperGroup);
    m_paper = new QComboBox(paperGroup);
    m_paper->setObjectName(QStringLiteral("papier"));
    for (const auto &paper : Papers)
        m_paper->addItem(QString::fromUtf16(paper.name), QString::fromUtf16(paper.key));
    m_paper->setToolTip(QStringLiteral("Das Papierformat der Liste"));
    paperForm->addRow(BuddyLabel(QStringLiteral("Papier&format:"), m_paper, paperGroup), m_paper);
    m_paperWidth = MmSpin(paperGroup, QStringLiteral("papierbreite"), 2000, QStringLiteral("Breite des benutzerdefinierten Papiers"));
    m_paperHeight = MmSpin(paperGroup, QStringLiteral("papierhoehe"), 2000, QStringLiteral("Höhe des benutzerdefinierten Papiers"));
    auto *customRow = new QHBoxLayout;
    customRow->addWidget(m_paperWidth);
    customRow->addWidget(new QLabel(QStringLiteral("×"), paperGroup));
    customRow->addWidget(m_paperHeight);
    customRow->addStretch();
    paperForm->addRow(BuddyLabel(QStringLiteral("&Größe:"), m_paperWidth, paperGroup), customRow);
    m_orientation = new QComboBox(paperGroup);
    m_orientation->setObjectName(QStringLiteral("ausrichtung"));
    m_orientation->addItems({QStringLiteral("Hochformat"), QStringLiteral("Querformat")});
    m_orientation->setToolTip(QStringLiteral("Hochformat oder Querformat"));
    paperForm->addRow(BuddyLabel(QStringLiteral("Ausri&chtung:"), m_orientation, paperGroup), m_orientation);
    layout->addWidget(paperGroup);

    auto *marginGroup = new QGroupBox(QStringLiteral("Ränder"), page);
    auto *marginForm = new QFormLayout(marginGroup);
    const char16_t *const marginLabels[] = {u"L&inks:", u"&Oben:", u"Rech&ts:", u"&Unten:"};
    const char16_t *const marginNames[] = {u"randLinks", u"randOben", u"randRechts", u"randUnten"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = MmSpin(marginGroup, QString::fromUtf16(marginNames[i]), 200, QStringLiteral("Abstand vom Papierrand"));
        marginForm->addRow(BuddyLabel(QString::fromUtf16(marginLabels[i]), m_margins[i], marginGroup), m_margins[i]);
    }
    m_printableInfo = new QLabel(marginGroup);
    m_printableInfo->setObjectName(QStringLiteral("druckbereich"));
    marginForm->addRow(m_printableInfo);
    layout->addWidget(marginGroup);

    auto *printerGroup = new QGroupBox(QStringLiteral("Drucker"), page);
    auto *printerLayout = new QVBoxLayout(printerGroup);
    m_printerInfo = new QLabel(printerGroup);
    m_printerInfo->setObjectName(QStringLiteral("druckerInfo"));
    printerLayout->addWidget(m_printerInfo);
    auto *printerButton = new QPushButton(QStringLiteral("Druck&ereinrichtung..."), printerGroup);
    printerButton->setObjectName(QStringLiteral("druckereinrichtungKnopf"));
    printerButton->setToolTip(QStringLiteral("Drucker, Papierzufuhr, Duplex und Exemplare dieser Liste"));
    connect(printerButton, &QPushButton::clicked, this, &TListDesigner::EditPrinterSettings);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(printerButton);
    buttonRow->addStretch();
    printerLayout->addLayout(buttonRow);
    layout->addWidget(printerGroup);
    layout->addStretch();

    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString key = m_paper->itemData(index).toString();
        Change(QStringLiteral("Papierformat"), QString(), [&](TListProject &p) {
            if (key == u"Custom" && p.page.customWidthMm <= 0) {
                p.page.customWidthMm = p.page.orientation == TOrientation::Landscape ? p.pageHeightMm() : p.pageWidthMm();
                p.page.customHeightMm = p.page.orientation == TOrientation::Landscape ? p.pageWidthMm() : p.pageHeightMm();
            }
            p.page.paper = key;
        });
    });
    connect(m_paperWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        Change(QStringLiteral("Papierbreite"), QStringLiteral("paperW"), [&](TListProject &p) { p.page.customWidthMm = v; });
    });
    connect(m_paperHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        Change(QStringLiteral("Papierhöhe"), QStringLiteral("paperH"), [&](TListProject &p) { p.page.customHeightMm = v; });
    });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this](int index) {
        Change(index == 1 ? QStringLiteral("Querformat") : QStringLiteral("Hochformat"), QString(),
               [&](TListProject &p) { p.page.orientation = TOrientation(index); });
    });
    for (int i = 0; i < 4; ++i)
        connect(m_margins[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            Change(QStringLiteral("Rand"), QStringLiteral("margin%1").arg(i), [&](TListProject &p) {
                double *margins[] = {&p.page.marginLeftMm, &p.page.marginTopMm, &p.page.marginRightMm, &p.page.marginBottomMm};
                *margins[i] = v;
            });
        });
    return page;
}

QWidget *TListDesigner::BuildBandEditor()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *bandGroup = new QGroupBox(QStringLiteral("Bereich"), page);
    auto *bandForm = new QFormLayout(bandGroup);
    m_bandVisible = new QCheckBox(QStringLiteral("Bereich drucken"), bandGroup);
    m_bandVisible->setObjectName(QStringLiteral("bereichSichtbar"));
    m_bandVisible->setToolTip(QStringLiteral("Ohne Haken bleibt der Bereich aus dem Druck"));
    bandForm->addRow(m_bandVisible);
    m_bandHeight = MmSpin(bandGroup, QStringLiteral("bereichHoehe"), 300, QStringLiteral("Die Höhe, die der Bereich auf der Seite einnimmt"));
    bandForm->addRow(BuddyLabel(QStringLiteral("Höh&e:"), m_bandHeight, bandGroup), m_bandHeight);
    m_bandLine = new QCheckBox(QStringLiteral("Linie dar&unter"), bandGroup);
    m_bandLine->setObjectName(QStringLiteral("bereichLinie"));
    m_bandLine->setToolTip(QStringLiteral("Eine Linie über die Druckbreite unter dem Bereich"));
    bandForm->addRow(m_bandLine);
    layout->addWidget(bandGroup);

    auto *textGroup = new QGroupBox(QStringLiteral("Texte"), page);
    auto *textLayout = new QVBoxLayout(textGroup);
    m_bandTexts = new QListWidget(textGroup);
    m_bandTexts->setObjectName(QStringLiteral("bereichTexte"));
    m_bandTexts->setToolTip(QStringLiteral("Die Texte des Bereichs; jeder ist ein Ausdruck"));
    m_bandTexts->setMaximumHeight(110);
    textLayout->addWidget(m_bandTexts);
    auto *textButtons = new QHBoxLayout;
    m_addText = new QPushButton(QStringLiteral("&Text hinzufügen"), textGroup);
    m_addText->setObjectName(QStringLiteral("textHinzufuegen"));
    m_addText->setToolTip(QStringLiteral("Einen neuen Text in den Bereich setzen"));
    m_removeText = new QPushButton(QStringLiteral("Text entfernen"), textGroup);
    m_removeText->setObjectName(QStringLiteral("textEntfernen"));
    m_removeText->setToolTip(QStringLiteral("Den gewählten Text aus dem Bereich nehmen"));
    m_sumButton = new QPushButton(QStringLiteral("Su&mme"), textGroup);
    m_sumButton->setObjectName(QStringLiteral("summe"));
    m_sumButton->setToolTip(QStringLiteral("Die Summe einer Spalte unter diese Spalte setzen"));
    m_sumMenu = new QMenu(m_sumButton);
    m_sumButton->setMenu(m_sumMenu);
    textButtons->addWidget(m_addText);
    textButtons->addWidget(m_removeText);
    textButtons->addStretch();
    textButtons->addWidget(m_sumButton);
    textLayout->addLayout(textButtons);

    m_textEditor = new QWidget(textGroup);
    auto *textForm = new QFormLayout(m_textEditor);
    textForm->setContentsMargins(0, 6, 0, 0);
    m_textExpression = new TExpressionEdit(QStringLiteral("textAusdruck"), m_textEditor);
    m_textExpression->setFields(m_fields);
    textForm->addRow(BuddyLabel(QStringLiteral("Ausdruc&k:"), m_textExpression->lineEdit(), m_textEditor), m_textExpression);
    m_textX = MmSpin(m_textEditor, QStringLiteral("textLinks"), 2000, QStringLiteral("Abstand vom linken Rand des Druckbereichs"));
    m_textY = MmSpin(m_textEditor, QStringLiteral("textOben"), 300, QStringLiteral("Abstand vom oberen Rand des Bereichs"));
    auto *posRow = new QHBoxLayout;
    posRow->addWidget(m_textX);
    posRow->addWidget(m_textY);
    posRow->addStretch();
    textForm->addRow(BuddyLabel(QStringLiteral("P&osition:"), m_textX, m_textEditor), posRow);
    m_textWidth = MmSpin(m_textEditor, QStringLiteral("textBreite"), 2000, QStringLiteral("Breite des Textfeldes"));
    m_textHeight = MmSpin(m_textEditor, QStringLiteral("textHoehe"), 300, QStringLiteral("Höhe des Textfeldes; 0: eine Zeile"));
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_textWidth);
    sizeRow->addWidget(m_textHeight);
    sizeRow->addStretch();
    textForm->addRow(BuddyLabel(QStringLiteral("&Größe:"), m_textWidth, m_textEditor), sizeRow);
    m_textAlign = AlignCombo(m_textEditor, QStringLiteral("textAusrichtung"));
    textForm->addRow(BuddyLabel(QStringLiteral("Ausri&chtung:"), m_textAlign, m_textEditor), m_textAlign);
    m_textWrap = new QCheckBox(QStringLiteral("&Zeilenumbruch (sonst abschneiden)"), m_textEditor);
    m_textWrap->setObjectName(QStringLiteral("textUmbruch"));
    m_textWrap->setToolTip(QStringLiteral("Langer Text bricht in die nächste Zeile um, statt am Rand abgeschnitten zu werden"));
    textForm->addRow(m_textWrap);
    m_textFont = new TFontEditor(QStringLiteral("textSchrift"), m_textEditor);
    textForm->addRow(BuddyLabel(QStringLiteral("Schr&ift:"), m_textFont, m_textEditor), m_textFont);
    textLayout->addWidget(m_textEditor);
    layout->addWidget(textGroup);
    layout->addStretch();

    connect(m_bandVisible, &QCheckBox::toggled, this, [this](bool on) {
        Change(on ? QStringLiteral("Bereich drucken") : QStringLiteral("Bereich ausblenden"), QString(),
               [&](TListProject &p) { CurrentBand(p)->visible = on; });
    });
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        Change(QStringLiteral("Bereichshöhe"), QStringLiteral("bandH%1").arg(m_section),
               [&](TListProject &p) { CurrentBand(p)->heightMm = v; });
    });
    connect(m_bandLine, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("Linie unter dem Bereich"), QString(), [&](TListProject &p) { CurrentBand(p)->lineBelow = on; });
    });
    connect(m_bandTexts, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_refreshing)
            return;
        m_bandText = row;
        RefreshBandEditor();
    });
    connect(m_addText, &QPushButton::clicked, this, [this] {
        TListProject probe = m_project;
        const int index = int(CurrentBand(probe)->texts.size());
        Change(QStringLiteral("Text hinzufügen"), QString(), [&](TListProject &p) {
            TBand *band = CurrentBand(p);
            TBandText text;
            text.expression = QStringLiteral("\"Text\"");
            text.widthMm = std::min(60.0, p.printableWidthMm());
            if (band->heightMm <= 0)
                band->heightMm = 8;
            band->texts.append(text);
        });
        m_bandText = index;
        RefreshBandEditor();
        m_textExpression->lineEdit()->setFocus();
        m_textExpression->lineEdit()->selectAll();
    });
    connect(m_removeText, &QPushButton::clicked, this, [this] {
        const int index = m_bandText;
        Change(QStringLiteral("Text entfernen"), QString(), [&](TListProject &p) {
            TBand *band = CurrentBand(p);
            if (index >= 0 && index < band->texts.size())
                band->texts.removeAt(index);
        });
    });
    connect(m_textExpression, &TExpressionEdit::expressionChanged, this, [this](const QString &text) {
        ChangeBandText(QStringLiteral("Ausdruck"), QStringLiteral("expr"), [&](TBandText &t) { t.expression = text; });
    });
    connect(m_textX, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        ChangeBandText(QStringLiteral("Position"), QStringLiteral("x"), [&](TBandText &t) { t.xMm = v; });
    });
    connect(m_textY, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        ChangeBandText(QStringLiteral("Position"), QStringLiteral("y"), [&](TBandText &t) { t.yMm = v; });
    });
    connect(m_textWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        ChangeBandText(QStringLiteral("Größe"), QStringLiteral("w"), [&](TBandText &t) { t.widthMm = v; });
    });
    connect(m_textHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        ChangeBandText(QStringLiteral("Größe"), QStringLiteral("h"), [&](TBandText &t) { t.heightMm = v; });
    });
    connect(m_textAlign, &QComboBox::currentIndexChanged, this, [this](int index) {
        ChangeBandText(QStringLiteral("Ausrichtung"), QString(), [&](TBandText &t) { t.align = TAlign(index); });
    });
    connect(m_textWrap, &QCheckBox::toggled, this, [this](bool on) {
        ChangeBandText(QStringLiteral("Zeilenumbruch"), QString(), [&](TBandText &t) { t.wrap = on; });
    });
    connect(m_textFont, &TFontEditor::fontSpecChanged, this, [this] {
        const TFontSpec font = m_textFont->fontSpec();
        ChangeBandText(QStringLiteral("Schrift"), QStringLiteral("font"), [&](TBandText &t) { t.font = font; });
    });
    return page;
}

QWidget *TListDesigner::BuildColumnHeaderEditor()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(QStringLiteral("Spaltenkopf"), page);
    auto *form = new QFormLayout(group);
    m_headerVisible = new QCheckBox(QStringLiteral("Spaltenüberschri&ften drucken"), group);
    m_headerVisible->setObjectName(QStringLiteral("kopfSichtbar"));
    m_headerVisible->setToolTip(QStringLiteral("Die Titel der Spalten oben auf jeder Seite"));
    form->addRow(m_headerVisible);
    m_headerHeight = MmSpin(group, QStringLiteral("kopfHoehe"), 100, QStringLiteral("0: eine Zeile der Überschriftenschrift"));
    m_headerHeight->setSpecialValueText(QStringLiteral("eine Zeile"));
    form->addRow(BuddyLabel(QStringLiteral("Höh&e:"), m_headerHeight, group), m_headerHeight);
    m_headerLine = new QCheckBox(QStringLiteral("Linie dar&unter"), group);
    m_headerLine->setObjectName(QStringLiteral("kopfLinie"));
    m_headerLine->setToolTip(QStringLiteral("Eine Linie unter den Spaltenüberschriften"));
    form->addRow(m_headerLine);
    m_headerFont = new TFontEditor(QStringLiteral("kopfSchrift"), group);
    form->addRow(BuddyLabel(QStringLiteral("Schr&ift:"), m_headerFont, group), m_headerFont);
    layout->addWidget(group);
    layout->addStretch();

    connect(m_headerVisible, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("Spaltenkopf"), QString(), [&](TListProject &p) { p.columnHeader.visible = on; });
    });
    connect(m_headerHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        Change(QStringLiteral("Höhe des Spaltenkopfs"), QStringLiteral("headerH"),
               [&](TListProject &p) { p.columnHeader.heightMm = v; });
    });
    connect(m_headerLine, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("Linie unter dem Spaltenkopf"), QString(), [&](TListProject &p) { p.columnHeader.lineBelow = on; });
    });
    connect(m_headerFont, &TFontEditor::fontSpecChanged, this, [this] {
        const TFontSpec font = m_headerFont->fontSpec();
        Change(QStringLiteral("Schrift des Spaltenkopfs"), QStringLiteral("headerFont"), [&](TListProject &p) { p.headerFont = font; });
    });
    return page;
}

QWidget *TListDesigner::BuildDetailEditor()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(QStringLiteral("Detailzeile"), page);
    auto *form = new QFormLayout(group);
    m_detailHeight = MmSpin(group, QStringLiteral("zeilenHoehe"), 100, QStringLiteral("Mindesthöhe einer Zeile; 0: eine Zeile der größten Spaltenschrift"));
    m_detailHeight->setSpecialValueText(QStringLiteral("eine Zeile"));
    form->addRow(BuddyLabel(QStringLiteral("&Mindesthöhe:"), m_detailHeight, group), m_detailHeight);
    m_padding = MmSpin(group, QStringLiteral("innenabstand"), 20, QStringLiteral("Abstand des Textes vom Rand seiner Zelle"));
    form->addRow(BuddyLabel(QStringLiteral("&Innenabstand:"), m_padding, group), m_padding);
    m_shading = new QCheckBox(QStringLiteral("Z&eilen abwechselnd schattieren"), group);
    m_shading->setObjectName(QStringLiteral("schattierung"));
    m_shading->setToolTip(QStringLiteral("Jede zweite Zeile erhält einen hellen Hintergrund"));
    m_shadingColor = new QPushButton(QStringLiteral("&Farbe..."), group);
    m_shadingColor->setObjectName(QStringLiteral("schattierungFarbe"));
    m_shadingColor->setToolTip(QStringLiteral("Die Farbe der schattierten Zeilen"));
    auto *shadingRow = new QHBoxLayout;
    shadingRow->addWidget(m_shading);
    shadingRow->addWidget(m_shadingColor);
    shadingRow->addStretch();
    form->addRow(shadingRow);
    m_gridLines = new QCheckBox(QStringLiteral("&Gitterlinien zwischen Zeilen und Spalten"), group);
    m_gridLines->setObjectName(QStringLiteral("gitterlinien"));
    m_gridLines->setToolTip(QStringLiteral("Dünne Linien um jede Zelle"));
    form->addRow(m_gridLines);
    layout->addWidget(group);
    layout->addStretch();

    connect(m_detailHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        Change(QStringLiteral("Zeilenhöhe"), QStringLiteral("detailH"), [&](TListProject &p) { p.detailMinHeightMm = v; });
    });
    connect(m_padding, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        Change(QStringLiteral("Innenabstand"), QStringLiteral("padding"), [&](TListProject &p) { p.cellPaddingMm = v; });
    });
    connect(m_shading, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("Schattierung"), QString(), [&](TListProject &p) { p.alternateShading = on; });
    });
    connect(m_shadingColor, &QPushButton::clicked, this, [this] {
        const QColor color = QColorDialog::getColor(m_project.shadingColor, this, QStringLiteral("Farbe der Schattierung"));
        if (color.isValid())
            Change(QStringLiteral("Farbe der Schattierung"), QString(), [&](TListProject &p) { p.shadingColor = color; });
    });
    connect(m_gridLines, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("Gitterlinien"), QString(), [&](TListProject &p) { p.gridLines = on; });
    });
    return page;
}

QWidget *TListDesigner::BuildColumnEditor()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(QStringLiteral("Spalte"), page);
    auto *form = new QFormLayout(group);
    m_columnTitle = new QLineEdit(group);
    m_columnTitle->setObjectName(QStringLiteral("spaltenTitel"));
    m_columnTitle->setToolTip(QStringLiteral("Die Überschrift der Spalte im Spaltenkopf"));
    form->addRow(BuddyLabel(QStringLiteral("Tit&el:"), m_columnTitle, group), m_columnTitle);
    m_columnExpression = new TExpressionEdit(QStringLiteral("spaltenAusdruck"), group);
    m_columnExpression->setFields(m_fields);
    form->addRow(BuddyLabel(QStringLiteral("Ausdruc&k:"), m_columnExpression->lineEdit(), group), m_columnExpression);
    m_columnWidth = MmSpin(group, QStringLiteral("spaltenBreite"), 2000, QStringLiteral("Breite der Spalte; auch durch Ziehen der Spaltenkante in der Vorschau"));
    form->addRow(BuddyLabel(QStringLiteral("Brei&te:"), m_columnWidth, group), m_columnWidth);
    m_columnAlign = AlignCombo(group, QStringLiteral("spaltenAusrichtung"));
    form->addRow(BuddyLabel(QStringLiteral("Ausri&chtung:"), m_columnAlign, group), m_columnAlign);
    m_formatKind = new QComboBox(group);
    m_formatKind->setObjectName(QStringLiteral("format"));
    for (const char16_t *name : FormatNames)
        m_formatKind->addItem(QString::fromUtf16(name));
    m_formatKind->setToolTip(QStringLiteral("Wie der Wert gedruckt wird"));
    form->addRow(BuddyLabel(QStringLiteral("&Format:"), m_formatKind, group), m_formatKind);
    m_decimals = new QSpinBox(group);
    m_decimals->setObjectName(QStringLiteral("nachkommastellen"));
    m_decimals->setRange(0, 6);
    m_decimals->setToolTip(QStringLiteral("Stellen nach dem Komma für das Format Zahl"));
    form->addRow(BuddyLabel(QStringLiteral("Nachkommastellen:"), m_decimals, group), m_decimals);
    m_pattern = new QComboBox(group);
    m_pattern->setObjectName(QStringLiteral("muster"));
    m_pattern->setEditable(true);
    m_pattern->addItems(DatePatterns());
    m_pattern->setToolTip(QStringLiteral("Das Formatmuster: für Zahlen 0 # . , (z. B. #,##0.00), für Daten d m y und / "
                                         "(z. B. dd/mm/yyyy)"));
    form->addRow(BuddyLabel(QStringLiteral("M&uster:"), m_pattern, group), m_pattern);
    m_columnWrap = new QCheckBox(QStringLiteral("&Zeilenumbruch (sonst abschneiden)"), group);
    m_columnWrap->setObjectName(QStringLiteral("spaltenUmbruch"));
    m_columnWrap->setToolTip(QStringLiteral("Langer Text bricht in der Zelle um, statt abgeschnitten zu werden"));
    form->addRow(m_columnWrap);
    m_columnFont = new TFontEditor(QStringLiteral("spaltenSchrift"), group);
    form->addRow(BuddyLabel(QStringLiteral("Schr&ift:"), m_columnFont, group), m_columnFont);
    layout->addWidget(group);
    layout->addStretch();

    connect(m_columnTitle, &QLineEdit::textEdited, this, [this](const QString &text) {
        ChangeColumn(QStringLiteral("Spaltentitel"), QStringLiteral("title"), [&](TListColumn &c) { c.title = text; });
    });
    connect(m_columnExpression, &TExpressionEdit::expressionChanged, this, [this](const QString &text) {
        ChangeColumn(QStringLiteral("Ausdruck der Spalte"), QStringLiteral("expr"), [&](TListColumn &c) { c.expression = text; });
    });
    connect(m_columnWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        ChangeColumn(QStringLiteral("Spaltenbreite"), QStringLiteral("width"), [&](TListColumn &c) { c.widthMm = v; });
    });
    connect(m_columnAlign, &QComboBox::currentIndexChanged, this, [this](int index) {
        ChangeColumn(QStringLiteral("Ausrichtung der Spalte"), QString(), [&](TListColumn &c) { c.align = TAlign(index); });
    });
    connect(m_formatKind, &QComboBox::currentIndexChanged, this, [this](int index) {
        ChangeColumn(QStringLiteral("Format der Spalte"), QString(), [&](TListColumn &c) {
            TColumnFormat format = ClassifyColumnFormat(c);
            format.kind = TFormatKind(index);
            format.decimals = m_decimals->value();
            if (format.datePattern.isEmpty())
                format.datePattern = DatePatterns().constFirst();
            ApplyColumnFormat(c, format);
        });
    });
    connect(m_decimals, &QSpinBox::valueChanged, this, [this](int decimals) {
        ChangeColumn(QStringLiteral("Nachkommastellen"), QStringLiteral("decimals"), [&](TListColumn &c) {
            TColumnFormat format = ClassifyColumnFormat(c);
            if (format.kind != TFormatKind::Number)
                return;
            format.decimals = decimals;
            ApplyColumnFormat(c, format);
        });
    });
    connect(m_pattern, &QComboBox::currentTextChanged, this, [this](const QString &pattern) {
        if (m_refreshing)
            return;
        ChangeColumn(QStringLiteral("Formatmuster"), QStringLiteral("pattern"), [&](TListColumn &c) { c.format = pattern; });
    });
    connect(m_columnWrap, &QCheckBox::toggled, this, [this](bool on) {
        ChangeColumn(on ? QStringLiteral("Zeilenumbruch") : QStringLiteral("Abschneiden"), QString(),
                     [&](TListColumn &c) { c.wrap = on; });
    });
    connect(m_columnFont, &TFontEditor::fontSpecChanged, this, [this] {
        const TFontSpec font = m_columnFont->fontSpec();
        ChangeColumn(QStringLiteral("Schrift der Spalte"), QStringLiteral("font"), [&](TListColumn &c) { c.font = font; });
    });
    return page;
}

// --- changes ----------------------------------------------------------------

void TListDesigner::Change(const QString &text, const QString &mergeKey,
                           const std::function<void(TListProject &)> &edit)
{
    if (m_refreshing)
        return;
    TListProject after = m_project;
    edit(after);
    // Sums stay below their columns when the columns change.
    if (ColumnEdges(after) != ColumnEdges(m_project) || Expressions(after) != Expressions(m_project))
        AlignSumsToColumns(after);
    if (after == m_project)
        return;
    // The key includes what is selected, so that typing into the same field
    // of two columns is two steps.
    const QString key = mergeKey.isEmpty() ? QString()
                                           : QStringLiteral("%1/%2/%3/%4").arg(mergeKey).arg(m_section).arg(m_column).arg(m_bandText);
    m_undo->push(new TProjectCommand(this, m_project, after, text, key));
}

void TListDesigner::ChangeColumn(const QString &text, const QString &key,
                                 const std::function<void(TListColumn &)> &edit)
{
    const int index = m_column;
    if (index < 0 || index >= m_project.columns.size())
        return;
    Change(text, key, [&](TListProject &p) { edit(p.columns[index]); });
}

void TListDesigner::ChangeBandText(const QString &text, const QString &key,
                                   const std::function<void(TBandText &)> &edit)
{
    const int index = m_bandText;
    Change(text, key, [&](TListProject &p) {
        TBand *band = CurrentBand(p);
        if (band && index >= 0 && index < band->texts.size())
            edit(band->texts[index]);
    });
}

void TListDesigner::ApplyProject(const TListProject &project)
{
    m_project = project;
    if (m_column >= m_project.columns.size())
        m_column = int(m_project.columns.size()) - 1;
    if (m_section == Column && m_column < 0)
        m_section = Page;
    Refresh();
}

TBand *TListDesigner::CurrentBand(TListProject &project) const
{
    switch (m_section) {
    case Title:
        return &project.title;
    case PageHeader:
        return &project.pageHeader;
    case ColumnHeader:
        return &project.columnHeader;
    case PageFooter:
        return &project.pageFooter;
    case Summary:
        return &project.summary;
    default:
        return nullptr;
    }
}

void TListDesigner::AddFieldColumn(const QString &fieldName)
{
    QString value;
    for (const TReportField &field : std::as_const(m_fields))
        if (field.name == fieldName)
            value = field.contents;
    const int index = m_column >= 0 ? m_column + 1 : int(m_project.columns.size());
    Change(QStringLiteral("Spalte %1 hinzufügen").arg(fieldName), QString(), [&](TListProject &p) {
        p.columns.insert(std::min<qsizetype>(index, p.columns.size()), ColumnForField(fieldName, KindOfField(fieldName, value)));
    });
    selectColumn(std::min(index, int(m_project.columns.size()) - 1));
}

void TListDesigner::AddExpressionColumn()
{
    const int index = m_column >= 0 ? m_column + 1 : int(m_project.columns.size());
    Change(QStringLiteral("Spalte hinzufügen"), QString(), [&](TListProject &p) {
        TListColumn column;
        column.title = QStringLiteral("Neue Spalte");
        column.expression = QStringLiteral("\"\"");
        p.columns.insert(std::min<qsizetype>(index, p.columns.size()), column);
    });
    selectColumn(std::min(index, int(m_project.columns.size()) - 1));
    m_columnExpression->lineEdit()->setFocus();
    m_columnExpression->lineEdit()->selectAll();
}

void TListDesigner::RemoveColumn()
{
    const int index = m_column;
    if (index < 0 || index >= m_project.columns.size())
        return;
    Change(QStringLiteral("Spalte %1 entfernen").arg(m_project.columns.at(index).title), QString(),
           [&](TListProject &p) { p.columns.removeAt(index); });
    if (!m_project.columns.isEmpty())
        selectColumn(std::min(index, int(m_project.columns.size()) - 1));
}

void TListDesigner::MoveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_project.columns.size() || to >= m_project.columns.size() || from == to)
        return;
    Change(QStringLiteral("Spalte %1 verschieben").arg(m_project.columns.at(from).title), QString(),
           [&](TListProject &p) { p.columns.move(from, to); });
    selectColumn(to);
}

void TListDesigner::FitToPageWidth()
{
    Change(QStringLiteral("An Seitenbreite anpassen"), QString(), [](TListProject &p) { FitColumnsToPageWidth(p); });
}

void TListDesigner::AddSumOfColumn(int index)
{
    if (index < 0 || index >= m_project.columns.size())
        return;
    Change(QStringLiteral("Summe von %1").arg(m_project.columns.at(index).title), QString(),
           [&](TListProject &p) { AddColumnSum(p, index); });
    selectSection(Summary);
}

void TListDesigner::EditPrinterSettings()
{
    // The library's own setup dialog, on the project as it stands in the
    // designer: the choice becomes one undoable step, not a write.
    TPrinterSetupDialog dialog(this, m_project, m_project.printer.printerName);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TListProject chosen = dialog.result();
    Change(QStringLiteral("Druckereinrichtung"), QString(), [&](TListProject &p) {
        p.page = chosen.page;
        p.printer = chosen.printer;
    });
}

// --- selection and refresh --------------------------------------------------

void TListDesigner::selectSection(TSection section)
{
    if (section == Column) {
        selectColumn(std::max(0, m_column));
        return;
    }
    m_section = section;
    m_bandText = -1;
    if (section == Title || section == PageHeader || section == PageFooter || section == Summary) {
        TListProject probe = m_project;
        if (!CurrentBand(probe)->texts.isEmpty())
            m_bandText = 0;
    }
    Refresh();
}

void TListDesigner::selectColumn(int index)
{
    if (index < 0 || index >= m_project.columns.size())
        return;
    m_section = Column;
    m_column = index;
    Refresh();
}

void TListDesigner::Refresh()
{
    if (m_refreshing || !m_editors)
        return;
    m_refreshing = true;
    {
        const QSignalBlocker bandBlock(m_bands);
        const QSignalBlocker bandSelectionBlock(m_bands->selectionModel());
        m_bands->clearSelection();
        if (m_section == Column) {
            if (!m_bands->currentIndex().isValid())
                m_bands->selectionModel()->setCurrentIndex(m_bands->model()->index(int(Detail), 0), QItemSelectionModel::NoUpdate);
        } else {
            m_bands->setCurrentRow(int(m_section), QItemSelectionModel::ClearAndSelect);
        }
    }
    RefreshColumnList();
    static const char16_t *const captions[] = {u"Seite einrichten", u"Bereich: Titel (nur erste Seite)",
                                               u"Bereich: Seitenkopf", u"Bereich: Spaltenkopf",
                                               u"Bereich: Detailzeile", u"Bereich: Seitenfuß",
                                               u"Bereich: Zusammenfassung (nach der letzten Zeile)", u""};
    switch (m_section) {
    case Page:
        m_editors->setCurrentIndex(0);
        RefreshPageEditor();
        break;
    case ColumnHeader:
        m_editors->setCurrentIndex(2);
        RefreshColumnHeaderEditor();
        break;
    case Detail:
        m_editors->setCurrentIndex(3);
        RefreshDetailEditor();
        break;
    case Column:
        m_editors->setCurrentIndex(4);
        RefreshColumnEditor();
        break;
    default:
        m_editors->setCurrentIndex(1);
        RefreshBandEditor();
        break;
    }
    m_editorCaption->setText(m_section == Column && m_column >= 0
                                 ? QStringLiteral("Spalte %1: %2").arg(m_column + 1).arg(m_project.columns.at(m_column).title)
                                 : QString::fromUtf16(captions[m_section]));
    m_removeButton->setEnabled(m_section == Column && m_column >= 0);
    m_upButton->setEnabled(m_section == Column && m_column > 0);
    m_downButton->setEnabled(m_section == Column && m_column >= 0 && m_column + 1 < m_project.columns.size());
    m_fitButton->setEnabled(!m_project.columns.isEmpty());
    m_upButton->defaultAction()->setEnabled(m_upButton->isEnabled());
    m_downButton->defaultAction()->setEnabled(m_downButton->isEnabled());
    RebuildSumMenu();

    m_preview->setProject(m_project, m_sampleFields, m_sampled);
    UpdatePreviewSize();
    m_preview->setSelectedColumn(m_section == Column ? m_column : -1);
    QPixmap probe(1, 1);
    {
        // The messages of the failed expressions, shown under the page.
        QPainter painter(&probe);
        m_preview->renderPage(painter, 0.01);
    }
    const QStringList errors = m_preview->errors();
    m_previewErrors->setText(errors.join(u'\n'));
    m_previewErrors->setVisible(!errors.isEmpty());
    RefreshStatus();
    m_refreshing = false;
}

void TListDesigner::RefreshColumnList()
{
    const QSignalBlocker block(m_columns);
    while (m_columns->count() > m_project.columns.size())
        delete m_columns->takeItem(m_columns->count() - 1);
    while (m_columns->count() < m_project.columns.size())
        m_columns->addItem(QString());
    for (int i = 0; i < m_project.columns.size(); ++i) {
        const TListColumn &column = m_project.columns.at(i);
        QListWidgetItem *item = m_columns->item(i);
        const QString text = QStringLiteral("%1    %2").arg(column.title.isEmpty() ? QStringLiteral("(ohne Titel)") : column.title,
                                                              Millimetres(column.widthMm));
        if (item->text() != text)
            item->setText(text);
        item->setToolTip(QStringLiteral("Ausdruck: %1").arg(column.expression));
    }
    const QSignalBlocker selectionBlock(m_columns->selectionModel());
    m_columns->clearSelection();
    if (m_section == Column && m_column >= 0)
        m_columns->setCurrentRow(m_column, QItemSelectionModel::ClearAndSelect);
    else if (!m_project.columns.isEmpty())
        m_columns->selectionModel()->setCurrentIndex(
            m_columns->model()->index(std::clamp(m_column, 0, int(m_project.columns.size()) - 1), 0),
            QItemSelectionModel::NoUpdate);
}

void TListDesigner::RefreshPageEditor()
{
    const TPageSetup &page = m_project.page;
    int paperIndex = m_paper->findData(page.paper);
    if (paperIndex < 0) {
        m_paper->addItem(page.paper, page.paper);
        paperIndex = m_paper->count() - 1;
    }
    Show(m_paper, paperIndex);
    const bool custom = page.paper == u"Custom";
    m_paperWidth->setEnabled(custom);
    m_paperHeight->setEnabled(custom);
    Show(m_paperWidth, custom ? page.customWidthMm : m_project.pageWidthMm());
    Show(m_paperHeight, custom ? page.customHeightMm : m_project.pageHeightMm());
    if (!custom) {
        // The size of a named paper as it lies (orientation applied).
        const bool landscape = page.orientation == TOrientation::Landscape;
        Show(m_paperWidth, landscape ? m_project.pageHeightMm() : m_project.pageWidthMm());
        Show(m_paperHeight, landscape ? m_project.pageWidthMm() : m_project.pageHeightMm());
    }
    Show(m_orientation, int(page.orientation));
    const double margins[] = {page.marginLeftMm, page.marginTopMm, page.marginRightMm, page.marginBottomMm};
    for (int i = 0; i < 4; ++i)
        Show(m_margins[i], margins[i]);
    double columns = 0;
    for (const TListColumn &column : m_project.columns)
        columns += column.widthMm;
    m_printableInfo->setText(QStringLiteral("Druckbreite %1, Spalten zusammen %2")
                                 .arg(Millimetres(m_project.printableWidthMm()), Millimetres(columns)));
    m_printerInfo->setText(DescribePrinterSettings(m_project.printer));
}

void TListDesigner::RefreshBandEditor()
{
    TListProject probe = m_project;
    TBand *band = CurrentBand(probe);
    if (!band)
        return;
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    Show(m_bandVisible, band->visible);
    Show(m_bandHeight, band->heightMm);
    Show(m_bandLine, band->lineBelow);
    m_bandHeight->setToolTip(m_section == PageFooter
                                 ? QStringLiteral("Der Platz, der am Fuß jeder Seite für den Seitenfuß frei bleibt")
                                 : QStringLiteral("Die Höhe, die der Bereich auf der Seite einnimmt"));
    if (m_bandText >= band->texts.size())
        m_bandText = int(band->texts.size()) - 1;
    {
        const QSignalBlocker block(m_bandTexts);
        m_bandTexts->clear();
        for (const TBandText &text : std::as_const(band->texts))
            m_bandTexts->addItem(text.expression.isEmpty() ? QStringLiteral("(leer)") : text.expression);
        m_bandTexts->setCurrentRow(m_bandText);
    }
    m_sumButton->setVisible(m_section == Summary);
    const bool hasText = m_bandText >= 0;
    m_removeText->setEnabled(hasText);
    m_textEditor->setEnabled(hasText);
    {
        // Without a text the editors show the defaults of a new one.
        const TBandText text = hasText ? band->texts.at(m_bandText) : TBandText();
        if (!m_textExpression->hasError() || m_textExpression->text() == text.expression ||
            !m_textExpression->lineEdit()->hasFocus())
            m_textExpression->setExpression(text.expression);
        Show(m_textX, text.xMm);
        Show(m_textY, text.yMm);
        Show(m_textWidth, text.widthMm);
        Show(m_textHeight, text.heightMm);
        Show(m_textAlign, int(text.align));
        Show(m_textWrap, text.wrap);
        {
            const QSignalBlocker block(m_textFont);
            m_textFont->setFontSpec(text.font);
        }
    }
    m_refreshing = wasRefreshing;
}

void TListDesigner::RefreshColumnHeaderEditor()
{
    Show(m_headerVisible, m_project.columnHeader.visible);
    Show(m_headerHeight, m_project.columnHeader.heightMm);
    Show(m_headerLine, m_project.columnHeader.lineBelow);
    const QSignalBlocker block(m_headerFont);
    m_headerFont->setFontSpec(m_project.headerFont);
}

void TListDesigner::RefreshDetailEditor()
{
    Show(m_detailHeight, m_project.detailMinHeightMm);
    Show(m_padding, m_project.cellPaddingMm);
    Show(m_shading, m_project.alternateShading);
    Show(m_gridLines, m_project.gridLines);
    m_shadingColor->setEnabled(m_project.alternateShading);
    QPixmap swatch(14, 14);
    swatch.fill(m_project.shadingColor);
    m_shadingColor->setIcon(QIcon(swatch));
}

void TListDesigner::RefreshColumnEditor()
{
    if (m_column < 0 || m_column >= m_project.columns.size())
        return;
    const TListColumn &column = m_project.columns.at(m_column);
    Show(m_columnTitle, column.title);
    // A wrong expression being typed stays in the field with its message.
    if (!m_columnExpression->hasError() || !m_columnExpression->lineEdit()->hasFocus())
        m_columnExpression->setExpression(column.expression);
    Show(m_columnWidth, column.widthMm);
    Show(m_columnAlign, int(column.align));
    const TColumnFormat format = ClassifyColumnFormat(column);
    Show(m_formatKind, int(format.kind));
    m_decimals->setEnabled(format.kind == TFormatKind::Number);
    if (format.kind == TFormatKind::Number)
        Show(m_decimals, format.decimals);
    m_pattern->setEnabled(format.kind != TFormatKind::Text && format.kind != TFormatKind::FlagText &&
                          format.kind != TFormatKind::FlagMark);
    if (m_pattern->currentText() != column.format) {
        const QSignalBlocker block(m_pattern);
        m_pattern->setCurrentText(column.format);
    }
    Show(m_columnWrap, column.wrap);
    const QSignalBlocker block(m_columnFont);
    m_columnFont->setFontSpec(column.font);
}

void TListDesigner::RefreshStatus()
{
    if (!m_statusState)
        return;
    m_statusState->setText(QStringLiteral("%1    %2").arg(QDir::toNativeSeparators(m_path),
                                                           isModified() ? QStringLiteral("geändert") : QStringLiteral("gespeichert")));
}

void TListDesigner::RebuildAddMenu()
{
    m_addMenu->clear();
    for (const TReportField &field : std::as_const(m_fields)) {
        const QString name = field.name;
        m_addMenu->addAction(name, this, [this, name] { AddFieldColumn(name); });
    }
    if (!m_fields.isEmpty())
        m_addMenu->addSeparator();
    m_addMenu->addAction(QStringLiteral("&Ausdruck..."), this, &TListDesigner::AddExpressionColumn)
        ->setObjectName(QStringLiteral("ausdruckSpalte"));
}

void TListDesigner::RebuildSumMenu()
{
    m_sumMenu->clear();
    for (int i = 0; i < m_project.columns.size(); ++i)
        m_sumMenu->addAction(QStringLiteral("Summe von %1").arg(m_project.columns.at(i).title), this,
                             [this, i] { AddSumOfColumn(i); });
    m_sumButton->setEnabled(!m_project.columns.isEmpty());
}

// --- saving and closing -------------------------------------------------------

bool TListDesigner::Save()
{
    // A wrong expression never enters the project, so saving now would
    // silently write the last good one in place of what the user sees typed.
    for (const TExpressionEdit *edit : findChildren<TExpressionEdit *>()) {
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
    if (!SaveListProject(m_project, m_path, &message)) {
        QMessageBox box(QMessageBox::Critical, m_title, message, QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("speicherfehler"));
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return false;
    }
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
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Save();
    return box.clickedButton() == no;
}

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
    if (m_preview->minimumHeight() != height)
        m_preview->setMinimumHeight(height);
}

bool TListDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (m_previewScroll && watched == m_previewScroll->viewport() && event->type() == QEvent::Resize)
        UpdatePreviewSize();
    // Strg+Z and Strg+Y undo the designer's steps even in a text field,
    // which would otherwise take them for its own undo.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && IsUndoOrRedo(static_cast<QKeyEvent *>(event))) {
            event->ignore();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace reportlib
