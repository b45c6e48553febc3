// SPDX-License-Identifier: GPL-3.0-or-later
// The print options, progress box and printer setup dialogs.
#include "reportui/reportdialogs.h"

#include "reportlib/reportlib.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPageSize>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace reportlib {

namespace {

// Builds the dialogs around a print run: the print options, the progress box and the printer
// setup, along with the question for a PDF path. The options and the setup gather their input in
// widgets, and the caller reads it back after exec() through choice() or result(). Printer and
// paper boxes carry the stored value as item data, and the readers take that data rather than the
// visible text. The progress box ends nothing itself; it records a cancel that the run has to ask
// for through aborted().
std::function<QString(QWidget *)> g_pdfFileQuestion;

// The box belongs to the dialog, but the caller still has to put it into a layout. The labels are
// set here, so they do not depend on the language of Qt's standard buttons.
QDialogButtonBox *OkCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Appends without clearing, which lets the setup dialog put an entry of its own in front. If
// current is not among the printers, the selection stays as it was.
void FillPrinters(QComboBox *combo, const QString &current)
{
    const QString standard = QPrinterInfo::defaultPrinterName();
    // The suffix is for display only: a default printer "Laser" is shown as "Laser (Standard)"
    // while its data stays "Laser", the name that findData() and printer() work with.
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        combo->addItem(name == standard ? name + QStringLiteral(" (Standard)") : name, name);
    const int index = combo->findData(current);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

// The label that says there is no printer, and what works without one.
QLabel *NoPrinterLabel(QWidget *parent)
{
    auto *none = new QLabel(NoPrinterText() + u'\n' + NoPrinterOffer(), parent);
    none->setObjectName(QStringLiteral("keindrucker"));
    none->setWordWrap(true);
    return none;
}

TPrintOptionsDialog::TPrintOptionsDialog(QWidget *parent, const QString &caption, const QString &printer, int copies,
                                         bool preview, bool offerPrinter)
    : QDialog(parent), m_preview(preview)
{
    // This is the target if the user confirms with "OK"; the buttons offered without a printer
    // overwrite it before they accept.
    m_target = preview ? TPrintOptionsChoice::Preview : TPrintOptionsChoice::Printer;
    setObjectName(QStringLiteral("druckoptionen"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Drucken") : caption);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("drucker"));
    m_printer->setMinimumWidth(240);
    FillPrinters(m_printer, printer);
    // With a single printer there is nothing to choose, so the box then only shows the name.
    m_printer->setEnabled(offerPrinter && m_printer->count() > 1);
    form->addRow(preview ? QStringLiteral("Seitenformat wie &Drucker:") : QStringLiteral("&Drucker:"), m_printer);
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("exemplare"));
    m_copies->setRange(1, 999);
    m_copies->setValue(std::clamp(copies, 1, 999));
    // In preview mode the box is hidden but still exists, so copies() goes on returning the number
    // passed in, limited to 1 to 999.
    if (!preview)
        form->addRow(QStringLiteral("&Exemplare:"), m_copies);
    else
        m_copies->hide();
    layout->addLayout(form);
    QDialogButtonBox *buttons = OkCancel(this);
    // A preview needs no printer, so in preview mode the label is added and "OK" stays usable.
    if (m_printer->count() == 0) {
        layout->addWidget(NoPrinterLabel(this));
        if (!preview) {
            // Nothing to print on: what works instead is offered in place
            // of "OK".
            auto *ok = buttons->findChild<QPushButton *>(QStringLiteral("ok"));
            // Hidden and also disabled, so that a click() made from code has no effect either.
            ok->hide();
            ok->setEnabled(false);
            // A button with the action role does not make the box emit accepted(), so its handler
            // has to close the dialog itself.
            QPushButton *toPreview = buttons->addButton(QStringLiteral("Druck&vorschau"), QDialogButtonBox::ActionRole);
            toPreview->setObjectName(QStringLiteral("vorschau"));
            toPreview->setDefault(true);
            connect(toPreview, &QPushButton::clicked, this, [this] {
                m_target = TPrintOptionsChoice::Preview;
                accept();
            });
            QPushButton *toPdf = buttons->addButton(QStringLiteral("Als PDF &speichern..."), QDialogButtonBox::ActionRole);
            toPdf->setObjectName(QStringLiteral("alspdf"));
            connect(toPdf, &QPushButton::clicked, this, &TPrintOptionsDialog::choosePdfFile);
        }
    }
    layout->addWidget(buttons);
}

// The question is shared by all print options dialogs and stays in force until it is replaced; an
// empty function brings back the file dialog. Code that calls AskPdfFile() directly is not
// affected.
void TPrintOptionsDialog::SetPdfFileQuestion(std::function<QString(QWidget *)> question)
{
    g_pdfFileQuestion = std::move(question);
}

QString AskPdfFile(QWidget *parent, const QString &fileName)
{
    // A plain file name is placed in the home directory; filePath() returns an absolute one
    // unchanged.
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Als PDF speichern"), QDir::home().filePath(fileName),
                                                QStringLiteral("PDF-Dateien (*.pdf)"), nullptr,
                                                QFileDialog::DontUseNativeDialog);
    // "list" becomes "list.pdf" and "list.txt" becomes "list.txt.pdf", while "list.PDF" is kept.
    // An empty path means cancelled and must stay empty.
    if (!path.isEmpty() && !path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    return path;
}

void TPrintOptionsDialog::choosePdfFile()
{
    // A path from the installed question is used as it comes, without the ending that AskPdfFile()
    // adds.
    const QString path = g_pdfFileQuestion ? g_pdfFileQuestion(this) : AskPdfFile(this, QStringLiteral("Liste.pdf"));
    // After a cancel the dialog stays open with its target unchanged, so the user can still take
    // the preview.
    if (path.isEmpty())
        return;
    m_target = TPrintOptionsChoice::PdfFile;
    m_pdfFile = path;
    accept();
}

// Fills in the printer and the copies whatever the target is, so the caller should look at target
// first. pdfFile is empty unless a path was chosen.
TPrintOptionsChoice TPrintOptionsDialog::choice() const
{
    TPrintOptionsChoice result;
    result.target = m_target;
    result.printer = printer();
    result.copies = copies();
    result.pdfFile = m_pdfFile;
    return result;
}

QString TPrintOptionsDialog::printer() const
{
    // Without any entry the data is an invalid variant, which turns into an empty string.
    return m_printer->currentData().toString();
}

int TPrintOptionsDialog::copies() const
{
    return m_copies->value();
}

TProgressBox::TProgressBox(QWidget *parent, const QString &title) : QDialog(parent)
{
    setObjectName(QStringLiteral("fortschritt"));
    setWindowTitle(title);
    // Blocks input to the application's other windows even when the box is opened with show()
    // instead of exec().
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setMinimumWidth(260);
    layout->addWidget(m_text);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("abbrechen"));
    // Does not close the box or stop the run: the flag is there for the run to read, and events
    // must be processed meanwhile for the click to arrive at all.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_aborted = true;
        m_text->setText(QStringLiteral("Wird abgebrochen..."));
    });
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addStretch();
    layout->addLayout(row);
}

void TProgressBox::setText(const QString &text)
{
    // Progress texts that still come in after a cancel are dropped, so that the notice about it
    // stays visible.
    if (!m_aborted)
        m_text->setText(text);
}

// Keeps a copy of the project: the widgets start from its values, and result() writes them into
// another copy, so settings without a widget here come through unchanged.
TPrinterSetupDialog::TPrinterSetupDialog(QWidget *parent, const TListProject &project, const QString &printer)
    : QDialog(parent), m_project(project)
{
    setObjectName(QStringLiteral("druckereinrichtung"));
    setWindowTitle(QStringLiteral("Druckereinrichtung"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("drucker"));
    // The system's default printer stands for "whichever is the default";
    // without any printer there is none to stand for, and the dialog says so
    // as the print options do.
    const bool printers = HasPrinters();
    // The empty data means that no particular printer is named: fillPapers() then asks the default
    // printer for its sizes, and result() stores an empty name.
    if (printers)
        m_printer->addItem(QStringLiteral("Standarddrucker"), QString());
    FillPrinters(m_printer, printer);
    if (!project.printer.printerName.isEmpty() && m_printer->findData(printer) >= 0)
        m_printer->setCurrentIndex(m_printer->findData(printer));
    // result() reads this enabled state to decide whether the printer name may be replaced, so it
    // is more than a matter of display.
    m_printer->setEnabled(printers);
    form->addRow(QStringLiteral("&Drucker:"), m_printer);

    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("papier"));
    form->addRow(QStringLiteral("&Papierformat:"), m_paper);
    // Needs both boxes, and so comes after they exist and the printer is selected. The connection
    // follows it, so that selecting the printer above does not trigger a fill.
    fillPapers();
    connect(m_printer, &QComboBox::currentIndexChanged, this, [this] { fillPapers(); });

    // The two radio buttons exclude each other because they share this parent.
    auto *orientation = new QWidget(this);
    auto *orientationRow = new QHBoxLayout(orientation);
    orientationRow->setContentsMargins(0, 0, 0, 0);
    m_portrait = new QRadioButton(QStringLiteral("&Hochformat"), orientation);
    m_portrait->setObjectName(QStringLiteral("hochformat"));
    m_landscape = new QRadioButton(QStringLiteral("&Querformat"), orientation);
    m_landscape->setObjectName(QStringLiteral("querformat"));
    (project.page.orientation == TOrientation::Landscape ? m_landscape : m_portrait)->setChecked(true);
    orientationRow->addWidget(m_portrait);
    orientationRow->addWidget(m_landscape);
    form->addRow(QStringLiteral("Ausrichtung:"), orientation);

    const char16_t *marginNames[4] = {u"Rand &links (mm):", u"Rand &oben (mm):", u"Rand &rechts (mm):",
                                      u"Rand &unten (mm):"};
    // The three arrays and m_margins share one order: left, top, right, bottom. result() reads the
    // boxes by the same indices.
    const double marginValues[4] = {project.page.marginLeftMm, project.page.marginTopMm, project.page.marginRightMm,
                                    project.page.marginBottomMm};
    const char *marginObjects[4] = {"randlinks", "randoben", "randrechts", "randunten"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox(this);
        m_margins[i]->setObjectName(QLatin1String(marginObjects[i]));
        // Range and decimals are set before the value because setValue() applies them: 12.34
        // becomes 12.3 and 120 becomes 100.
        m_margins[i]->setRange(0, 100);
        m_margins[i]->setDecimals(1);
        m_margins[i]->setLocale(QLocale(QLocale::German, QLocale::Germany));  // 12,5 as typed here
        m_margins[i]->setValue(marginValues[i]);
        form->addRow(QString::fromUtf16(marginNames[i]), m_margins[i]);
    }

    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("papierzufuhr"));
    // The user may type a source that is not listed, which is why result() goes by the text and
    // not by the item data.
    m_source->setEditable(true);
    m_source->addItem(QStringLiteral("Automatisch"), QString());
    if (!project.printer.paperSource.isEmpty()) {
        m_source->addItem(project.printer.paperSource, project.printer.paperSource);
        m_source->setCurrentIndex(1);
    }
    form->addRow(QStringLiteral("Papier&zufuhr:"), m_source);

    m_duplex = new QComboBox(this);
    m_duplex->setObjectName(QStringLiteral("duplex"));
    m_duplex->addItem(QStringLiteral("Einseitig"));
    m_duplex->addItem(QStringLiteral("Beidseitig, lange Kante"));
    m_duplex->addItem(QStringLiteral("Beidseitig, kurze Kante"));
    // The row number is the numeric value of TDuplex, here and in the cast back in result(), so
    // the three entries must keep the order of the enumeration.
    m_duplex->setCurrentIndex(static_cast<int>(project.printer.duplex));
    form->addRow(QStringLiteral("D&uplex:"), m_duplex);

    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("exemplare"));
    m_copies->setRange(1, 999);
    // The spin box limits the value to its range, so a project with 0 copies shows 1.
    m_copies->setValue(project.printer.copies);
    form->addRow(QStringLiteral("&Exemplare:"), m_copies);

    layout->addLayout(form);
    if (!printers)
        layout->addWidget(NoPrinterLabel(this));
    layout->addWidget(OkCancel(this));
}

void TPrinterSetupDialog::fillPapers()
{
    // The choice has to be read before clear() discards it. On the first call the box is still
    // empty and the project's paper counts; later it is whatever was selected last.
    const QString current = m_paper->count() > 0 ? m_paper->currentData().toString() : m_project.page.paper;
    m_paper->clear();
    QList<QPageSize> sizes;
    const QString name = m_printer->currentData().toString();
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (!info.isNull())
        sizes = info.supportedPageSizes();
    // Without a printer, or with one that reports no sizes, a fixed set is offered, so the list
    // does not stay empty.
    if (sizes.isEmpty()) {
        for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A5, QPageSize::A3, QPageSize::Letter,
                                         QPageSize::Legal, QPageSize::B5, QPageSize::Envelope10})
            sizes.append(QPageSize(id));
    }
    for (const QPageSize &size : sizes) {
        // Custom sizes all share one id. Leaving them out keeps the key "Custom" for the project's
        // own format, which is added below.
        if (size.id() == QPageSize::Custom)
            continue;
        const QString key = QPageSize::key(size.id());
        // Entries are identified by their key, so of several sizes with the same id the first one
        // is kept.
        if (m_paper->findData(key) < 0)
            m_paper->addItem(size.name(), key);
    }
    if (current == u"Custom")
        m_paper->addItem(QStringLiteral("Eigenes Format (%1 × %2 mm)")
                             .arg(m_project.page.customWidthMm)
                             .arg(m_project.page.customHeightMm),
                         QStringLiteral("Custom"));
    int index = m_paper->findData(current);
    // A paper the printer does not list is added under its key instead of being replaced: a choice
    // of A3 survives a switch to a printer that offers only A4.
    if (index < 0) {
        m_paper->addItem(current, current);
        index = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(index);
}

TListProject TPrinterSetupDialog::result() const
{
    // Starts from the stored project and leaves m_project untouched, so the method can be called
    // repeatedly.
    TListProject p = m_project;
    // With no printer to choose the project keeps the one it names.
    if (m_printer->isEnabled())
        p.printer.printerName = m_printer->currentData().toString();
    p.page.paper = m_paper->currentData().toString();
    p.page.orientation = m_landscape->isChecked() ? TOrientation::Landscape : TOrientation::Portrait;
    p.page.marginLeftMm = m_margins[0]->value();
    p.page.marginTopMm = m_margins[1]->value();
    p.page.marginRightMm = m_margins[2]->value();
    p.page.marginBottomMm = m_margins[3]->value();
    // Typing into the box can leave the index at 0, so the text is compared as well. The untouched
    // first entry gives an empty source; anything else is stored as it reads.
    p.printer.paperSource = m_source->currentIndex() == 0 && m_source->currentText() == u"Automatisch"
        ? QString()
        : m_source->currentText();
    p.printer.duplex = static_cast<TDuplex>(m_duplex->currentIndex());
    p.printer.copies = m_copies->value();
    return p;
}

} // namespace reportlib
