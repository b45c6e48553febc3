// SPDX-License-Identifier: GPL-3.0-or-later
// The list designer's editors in the middle of its window, one for each
// kind of selection: the page, a band with its texts, the column header,
// the detail line and a column. Each is built once and refreshed from the
// project; what the user changes goes through the commands as one step.
#include "reportui/designer.h"

#include "reportui/designer_model.h"
#include "reportui/designer_parts.h"
#include "reportui/designer_widgets.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace reportlib {

namespace {

// The position is the value: the handlers cast the combo index to TAlign and the refresh casts
// back, so this order has to match the enum.
const char16_t *const AlignNames[] = {u"Links", u"Zentriert", u"Rechts"};

// Indexed by TFormatKind in the same way, in both directions. A new kind needs its name at the
// same position here.
const char16_t *const FormatNames[] = {u"Text",          u"Zahl",           u"Betrag",
                                       u"Datum",         u"Gebucht als Text", u"Gebucht als Haken",
                                       u"Benutzerdefiniert"};

// The paper sizes offered, by their QPageSize keys, and their German names.
const struct {
    // This key is what the project stores in page.paper. It travels as the item's data, so the
    // German name can change without touching saved values.
    const char16_t *key;
    const char16_t *name;
} Papers[] = {{u"A4", u"A4 (210 × 297 mm)"},   {u"A5", u"A5 (148 × 210 mm)"},
              {u"A3", u"A3 (297 × 420 mm)"},   {u"Letter", u"Letter (216 × 279 mm)"},
              {u"Legal", u"Legal (216 × 356 mm)"}, {u"Custom", u"Benutzerdefiniert"}};

// Values run from 0 to the maximum with one decimal, so the box rounds what it is given. A width
// of 12.34 mm from the project shows as 12.3, while the project keeps 12.34 until the user changes
// the box.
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
    // The tolerance absorbs floating point noise. A value that the box can't show exactly, such as
    // 12.34 at one decimal, is set again at each refresh, which does no harm to the project
    // because the signals are blocked.
    if (std::abs(spin->value() - value) > 1e-9) {
        // Without the blocker, setValue would send valueChanged, and the handler would take the
        // rounded value for an edit by the user.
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
    // Combo boxes send currentIndexChanged for changes made by code as well, so the block is
    // needed here just as for the spin boxes.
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
    // QLineEdit::setText moves the cursor to the end. While the user types in the middle of a
    // title, the project already holds the same text, so the comparison skips the call and the
    // cursor stays.
    if (edit->text() != text) {
        const QSignalBlocker block(edit);
        edit->setText(text);
    }
}

} // namespace

// Builds the widgets first and connects the signals at the end, because filling an empty combo box
// already changes its current index. The returned widget has no parent yet, so the caller has to
// place it. The values come later from RefreshPageEditor.
QWidget *TListDesigner::BuildPageEditor()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *paperGroup = new QGroupBox(QStringLiteral("Papier"), page);
    auto *paperForm = new QFormLayout(paperGroup);
    m_paper = new QComboBox(paperGroup);
    m_paper->setObjectName(QStringLiteral("papier"));
    // The key goes in as item data: the change handler reads it from there, and RefreshPageEditor
    // finds the entry by it.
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
    // The index is cast to TOrientation and back, so portrait has to stay first and landscape
    // second.
    m_orientation->addItems({QStringLiteral("Hochformat"), QStringLiteral("Querformat")});
    m_orientation->setToolTip(QStringLiteral("Hochformat oder Querformat"));
    paperForm->addRow(BuddyLabel(QStringLiteral("Ausri&chtung:"), m_orientation, paperGroup), m_orientation);
    layout->addWidget(paperGroup);

    auto *marginGroup = new QGroupBox(QStringLiteral("Ränder"), page);
    auto *marginForm = new QFormLayout(marginGroup);
    // Left, top, right, bottom: the labels, the object names, the pointers in the change handler
    // and the values in RefreshPageEditor all use this order. Changing it in one place would write
    // a margin to the wrong side.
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
            // When custom paper is chosen for the first time, its size starts from the paper used
            // so far. A custom size entered earlier is above 0 and is kept, so switching to A4 and
            // back brings it up again.
            if (key == u"Custom" && p.page.customWidthMm <= 0) {
                // Landscape swaps the two sides, as RefreshPageEditor does for named papers. If
                // pageWidthMm gives 297 and pageHeightMm 210, the custom size becomes 210 × 297,
                // the same numbers that the fields showed before the switch.
                p.page.customWidthMm = p.page.orientation == TOrientation::Landscape ? p.pageHeightMm() : p.pageWidthMm();
                p.page.customHeightMm = p.page.orientation == TOrientation::Landscape ? p.pageWidthMm() : p.pageHeightMm();
            }
            // The paper is set last, since the two sizes above have to be read while the project
            // still has the former paper.
            p.page.paper = key;
        });
    });
    // The box reports each intermediate value while the user types or holds an arrow. The key lets
    // those steps merge into one; the height has its own key and so its own step.
    connect(m_paperWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        Change(QStringLiteral("Papierbreite"), QStringLiteral("paperW"), [&](TListProject &p) { p.page.customWidthMm = v; });
    });
    connect(m_paperHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        Change(QStringLiteral("Papierhöhe"), QStringLiteral("paperH"), [&](TListProject &p) { p.page.customHeightMm = v; });
    });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this](int index) {
        // With no key, switching to landscape and back gives two steps, each named after the
        // orientation it sets.
        Change(index == 1 ? QStringLiteral("Querformat") : QStringLiteral("Hochformat"), QString(),
               [&](TListProject &p) { p.page.orientation = TOrientation(index); });
    });
    for (int i = 0; i < 4; ++i)
        connect(m_margins[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            // The side is part of the key, so changing the left margin and then the top one is
            // undone separately, though both steps are called the same.
            Change(QStringLiteral("Rand"), QStringLiteral("margin%1").arg(i), [&](TListProject &p) {
                // The pointers lead into the copy that Change passes in, so they have to be taken
                // inside the edit.
                double *margins[] = {&p.page.marginLeftMm, &p.page.marginTopMm, &p.page.marginRightMm, &p.page.marginBottomMm};
                *margins[i] = v;
            });
        });
    return page;
}

// One editor serves the bands in turn. Its handlers don't remember a band but ask CurrentBand when
// the signal arrives, and they use the result directly, so the editor depends on a section with a
// band being selected.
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
    // The menu starts empty and is filled by RebuildSumMenu, since its entries depend on the
    // columns of the project.
    m_sumMenu = new QMenu(m_sumButton);
    m_sumButton->setMenu(m_sumMenu);
    textButtons->addWidget(m_addText);
    textButtons->addWidget(m_removeText);
    textButtons->addStretch();
    textButtons->addWidget(m_sumButton);
    textLayout->addLayout(textButtons);

    // The fields of a single text sit in a widget of their own, so RefreshBandEditor can disable
    // them together when no text is selected.
    m_textEditor = new QWidget(textGroup);
    auto *textForm = new QFormLayout(m_textEditor);
    textForm->setContentsMargins(0, 6, 0, 0);
    m_textExpression = new TExpressionEdit(QStringLiteral("textAusdruck"), m_textEditor);
    m_textExpression->setFields(m_fields);
    // The label's shortcut leads to the line edit inside the expression editor, where the user
    // types, and not to the surrounding widget.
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
    // Choosing another text changes what the editor shows but not the project, so it bypasses
    // Change and leaves no undo step. The guard keeps row changes caused by a refresh from
    // starting another one.
    connect(m_bandTexts, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_refreshing)
            return;
        m_bandText = row;
        RefreshBandEditor();
    });
    connect(m_addText, &QPushButton::clicked, this, [this] {
        TListProject probe = m_project;
        // The new text is appended, so the present count is the index it will get: with two texts,
        // 2. The copy serves for counting and is then dropped.
        const int index = int(CurrentBand(probe)->texts.size());
        Change(QStringLiteral("Text hinzufügen"), QString(), [&](TListProject &p) {
            TBand *band = CurrentBand(p);
            TBandText text;
            text.expression = QStringLiteral("\"Text\"");
            // The text gets 60 mm, or the whole printable width where that is less: on a 50 mm
            // strip it gets 50.
            text.widthMm = std::min(60.0, p.printableWidthMm());
            // A band of height 0 would leave no room for its new text, so it gets 8 mm in the same
            // step, and one undo takes back both.
            if (band->heightMm <= 0)
                band->heightMm = 8;
            band->texts.append(text);
        });
        // The index is valid from here on, because Change has already put the longer list into
        // m_project. RefreshBandEditor has to follow, so that the list and the fields show the new
        // text before the focus moves there.
        m_bandText = index;
        RefreshBandEditor();
        m_textExpression->lineEdit()->setFocus();
        // With the placeholder selected, the first key typed replaces it.
        m_textExpression->lineEdit()->selectAll();
    });
    connect(m_removeText, &QPushButton::clicked, this, [this] {
        // The index stays as it is after the removal and RefreshBandEditor corrects it where
        // needed: removing text 0 of three selects the one that moves up, removing text 2 selects
        // text 1.
        const int index = m_bandText;
        Change(QStringLiteral("Text entfernen"), QString(), [&](TListProject &p) {
            TBand *band = CurrentBand(p);
            if (index >= 0 && index < band->texts.size())
                band->texts.removeAt(index);
        });
    });
    connect(m_textExpression, &TExpressionEdit::expressionChanged, this, [this](const QString &text) {
        // Typing goes into one step as long as the same text stays selected, because Change adds
        // the section and the index of the text to this key.
        ChangeBandText(QStringLiteral("Ausdruck"), QStringLiteral("expr"), [&](TBandText &t) { t.expression = text; });
    });
    connect(m_textX, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // Both coordinates name their step alike, but their keys differ, so moving a text right
        // and then down can be undone one direction at a time.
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
        // The whole font is taken as one value. Under the common key, changing the size and then
        // another property of the same text's font merges into one step.
        const TFontSpec font = m_textFont->fontSpec();
        ChangeBandText(QStringLiteral("Schrift"), QStringLiteral("font"), [&](TBandText &t) { t.font = font; });
    });
    return page;
}

// The column header is a band too, but these handlers write to project.columnHeader directly and
// so don't depend on the selected section. The font is a field of the project itself, not of the
// band.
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
    // Qt shows this text in place of the number at the minimum, here 0, where the height follows
    // from the font.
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

// Settings that hold for the detail lines as a whole. They lie directly in the project, so the
// handlers need neither a band nor a column index.
QWidget *TListDesigner::BuildDetailEditor()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(QStringLiteral("Detailzeile"), page);
    auto *form = new QFormLayout(group);
    m_detailHeight = MmSpin(group, QStringLiteral("zeilenHoehe"), 100, QStringLiteral("Mindesthöhe einer Zeile; 0: eine Zeile der größten Spaltenschrift"));
    // As in the column header, 0 is a choice of its own and is shown in words.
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
        // The dialog opens with the present colour. On cancel it returns an invalid colour, which
        // must not reach the project, so it is checked before the change.
        const QColor color = QColorDialog::getColor(m_project.shadingColor, this, QStringLiteral("Farbe der Schattierung"));
        if (color.isValid())
            Change(QStringLiteral("Farbe der Schattierung"), QString(), [&](TListProject &p) { p.shadingColor = color; });
    });
    connect(m_gridLines, &QCheckBox::toggled, this, [this](bool on) {
        Change(QStringLiteral("Gitterlinien"), QString(), [&](TListProject &p) { p.gridLines = on; });
    });
    return page;
}

// The handlers go through ChangeColumn, which looks up the selected column when the signal
// arrives, so the same widgets serve whichever column is selected. As in the other editors, the
// signals are connected after the combo boxes are filled.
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
    // The listed patterns are suggestions; the user can type a pattern of his own, which is why
    // the handler below listens to the text and not to the index.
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

    // textEdited comes from the user's typing but not from setText, so filling the title field
    // from the project does not reach this handler.
    connect(m_columnTitle, &QLineEdit::textEdited, this, [this](const QString &text) {
        ChangeColumn(QStringLiteral("Spaltentitel"), QStringLiteral("title"), [&](TListColumn &c) { c.title = text; });
    });
    connect(m_columnExpression, &TExpressionEdit::expressionChanged, this, [this](const QString &text) {
        ChangeColumn(QStringLiteral("Ausdruck der Spalte"), QStringLiteral("expr"), [&](TListColumn &c) { c.expression = text; });
    });
    connect(m_columnWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // A new width moves the column edges, and Change then realigns the sums within the same
        // step, so undo brings back the width and the sums together.
        ChangeColumn(QStringLiteral("Spaltenbreite"), QStringLiteral("width"), [&](TListColumn &c) { c.widthMm = v; });
    });
    connect(m_columnAlign, &QComboBox::currentIndexChanged, this, [this](int index) {
        ChangeColumn(QStringLiteral("Ausrichtung der Spalte"), QString(), [&](TListColumn &c) { c.align = TAlign(index); });
    });
    connect(m_formatKind, &QComboBox::currentIndexChanged, this, [this](int index) {
        ChangeColumn(QStringLiteral("Format der Spalte"), QString(), [&](TListColumn &c) {
            // Starts from the format that the column has now, so what the user did not choose is
            // carried over. ApplyColumnFormat then writes the result back to the column.
            TColumnFormat format = ClassifyColumnFormat(c);
            format.kind = TFormatKind(index);
            // The decimals come from the box, even while it is disabled for another kind. Choosing
            // Zahl with 3 in the box gives a number with three decimals.
            format.decimals = m_decimals->value();
            // A column that had no date so far brings no date pattern, so the first suggestion is
            // filled in.
            if (format.datePattern.isEmpty())
                format.datePattern = DatePatterns().constFirst();
            ApplyColumnFormat(c, format);
        });
    });
    connect(m_decimals, &QSpinBox::valueChanged, this, [this](int decimals) {
        ChangeColumn(QStringLiteral("Nachkommastellen"), QStringLiteral("decimals"), [&](TListColumn &c) {
            TColumnFormat format = ClassifyColumnFormat(c);
            // Decimals apply to the number kind alone. For the others the edit returns with the
            // column unchanged, and Change then records no step.
            if (format.kind != TFormatKind::Number)
                return;
            format.decimals = decimals;
            ApplyColumnFormat(c, format);
        });
    });
    connect(m_pattern, &QComboBox::currentTextChanged, this, [this](const QString &pattern) {
        if (m_refreshing)
            return;
        // The pattern is stored just as typed. The kind is not kept beside it: RefreshColumnEditor
        // classifies the column anew, so the format box can move to another kind while the user
        // types.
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


void TListDesigner::RefreshPageEditor()
{
    const TPageSetup &page = m_project.page;
    int paperIndex = m_paper->findData(page.paper);
    // A project may name a paper that is not in the list. It is appended under its own key, so the
    // box shows it instead of nothing and the project keeps it. The first such paper gets index 6
    // after the six listed ones, and the next refresh finds it there.
    if (paperIndex < 0) {
        m_paper->addItem(page.paper, page.paper);
        paperIndex = m_paper->count() - 1;
    }
    Show(m_paper, paperIndex);
    const bool custom = page.paper == u"Custom";
    // The size can be edited for custom paper alone; for a named paper the fields just show it.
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
    // Adds up the column widths to show them beside the printable width: columns of 40, 60 and 90
    // mm give 190 mm, which the user can compare with the space on the page.
    double columns = 0;
    for (const TListColumn &column : m_project.columns)
        columns += column.widthMm;
    m_printableInfo->setText(QStringLiteral("Druckbreite %1, Spalten zusammen %2")
                                 .arg(Millimetres(m_project.printableWidthMm()), Millimetres(columns)));
    m_printerInfo->setText(DescribePrinterSettings(m_project.printer));
}

void TListDesigner::RefreshBandEditor()
{
    // CurrentBand needs a project that can be changed, so it gets a copy. The band pointer leads
    // into this copy, which has to live until the end of the method; nothing set through it would
    // reach m_project.
    TListProject probe = m_project;
    TBand *band = CurrentBand(probe);
    // The page, the detail line and a column have no band, so there is nothing to show here.
    if (!band)
        return;
    // This method runs from the handlers of the text list as well as during a wider refresh.
    // Restoring the former value, and not plain false, keeps the guard up for an outer refresh
    // that is still going on.
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    Show(m_bandVisible, band->visible);
    Show(m_bandHeight, band->heightMm);
    Show(m_bandLine, band->lineBelow);
    m_bandHeight->setToolTip(m_section == PageFooter
                                 ? QStringLiteral("Der Platz, der am Fuß jeder Seite für den Seitenfuß frei bleibt")
                                 : QStringLiteral("Die Höhe, die der Bereich auf der Seite einnimmt"));
    // The list may have become shorter through a removal, an undo or a change of section. With two
    // texts left, index 3 becomes 1; with none it becomes -1, which means no text is selected.
    if (m_bandText >= band->texts.size())
        m_bandText = int(band->texts.size()) - 1;
    {
        // Clearing and refilling the list moves its current row several times. The block keeps
        // these moves from the row handler, and the selection is put back from m_bandText
        // afterwards.
        const QSignalBlocker block(m_bandTexts);
        m_bandTexts->clear();
        for (const TBandText &text : std::as_const(band->texts))
            m_bandTexts->addItem(text.expression.isEmpty() ? QStringLiteral("(leer)") : text.expression);
        // Row -1 clears the selection, so the list can also show that no text is chosen.
        m_bandTexts->setCurrentRow(m_bandText);
    }
    // The button places its sums in the summary, so it is shown for that section alone.
    m_sumButton->setVisible(m_section == Summary);
    const bool hasText = m_bandText >= 0;
    m_removeText->setEnabled(hasText);
    m_textEditor->setEnabled(hasText);
    {
        // Without a text the editors show the defaults of a new one.
        const TBandText text = hasText ? band->texts.at(m_bandText) : TBandText();
        // The field is left alone when three things come together: it has an error, its text
        // differs from the project and the user is in it. A half-typed expression thus survives
        // the refresh. Once the focus is elsewhere, for example after a click on another text in
        // the list, the field takes the project's value again.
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
            // There is no comparison first, as there is in Show, so the font is set at every
            // refresh and its signal has to be held back.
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
    // The block lasts until the end of the method and covers the font editor alone; the other
    // widgets are blocked inside Show, where needed.
    const QSignalBlocker block(m_headerFont);
    m_headerFont->setFontSpec(m_project.headerFont);
}

void TListDesigner::RefreshDetailEditor()
{
    Show(m_detailHeight, m_project.detailMinHeightMm);
    Show(m_padding, m_project.cellPaddingMm);
    Show(m_shading, m_project.alternateShading);
    Show(m_gridLines, m_project.gridLines);
    // The colour has no effect without shading, so the button follows the check box. The project
    // keeps the colour meanwhile.
    m_shadingColor->setEnabled(m_project.alternateShading);
    // A small filled square on the button shows the present colour; it is drawn anew at each
    // refresh, so undo changes it as well.
    QPixmap swatch(14, 14);
    swatch.fill(m_project.shadingColor);
    m_shadingColor->setIcon(QIcon(swatch));
}

void TListDesigner::RefreshColumnEditor()
{
    // With no column selected, the fields keep what they showed last. ChangeColumn makes the same
    // check, so input into them would have no effect.
    if (m_column < 0 || m_column >= m_project.columns.size())
        return;
    // This refers into m_project and not to a copy, so no change may be applied while the fields
    // are filled. Show helps to ensure that by blocking the signals.
    const TListColumn &column = m_project.columns.at(m_column);
    Show(m_columnTitle, column.title);
    // A wrong expression being typed stays in the field with its message.
    if (!m_columnExpression->hasError() || !m_columnExpression->lineEdit()->hasFocus())
        m_columnExpression->setExpression(column.expression);
    Show(m_columnWidth, column.widthMm);
    Show(m_columnAlign, int(column.align));
    // The kind is worked out from the column at each refresh, so the format box also follows a
    // pattern typed by hand or an undo.
    const TColumnFormat format = ClassifyColumnFormat(column);
    Show(m_formatKind, int(format.kind));
    m_decimals->setEnabled(format.kind == TFormatKind::Number);
    // For other kinds the box keeps its last number, which the format handler uses when the user
    // goes back to Zahl.
    if (format.kind == TFormatKind::Number)
        Show(m_decimals, format.decimals);
    // Text and the two flag kinds are printed without a pattern the user could edit; number,
    // amount, date and custom leave the field open.
    m_pattern->setEnabled(format.kind != TFormatKind::Text && format.kind != TFormatKind::FlagText &&
                          format.kind != TFormatKind::FlagMark);
    // Compares the text and not the index, since a pattern typed by the user need not be in the
    // list. Leaving an equal text alone also keeps the cursor in place while typing.
    if (m_pattern->currentText() != column.format) {
        const QSignalBlocker block(m_pattern);
        m_pattern->setCurrentText(column.format);
    }
    Show(m_columnWrap, column.wrap);
    const QSignalBlocker block(m_columnFont);
    m_columnFont->setFontSpec(column.font);
}

// Each entry holds the index of its column, not the column itself. The menu has to be rebuilt
// whenever columns are added, removed, moved or renamed, or an entry would show an old title or
// add up a different column.
void TListDesigner::RebuildSumMenu()
{
    // Clearing also deletes the old actions, which belong to the menu, so rebuilding does not pile
    // them up.
    m_sumMenu->clear();
    for (int i = 0; i < m_project.columns.size(); ++i)
        m_sumMenu->addAction(QStringLiteral("Summe von %1").arg(m_project.columns.at(i).title), this,
                             [this, i] { AddSumOfColumn(i); });
    // Without columns the menu would open empty, so the button is disabled.
    m_sumButton->setEnabled(!m_project.columns.isEmpty());
}

} // namespace reportlib
