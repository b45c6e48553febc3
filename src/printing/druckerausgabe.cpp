// SPDX-License-Identifier: GPL-3.0-or-later
// The printing dialog and the print run of the check list.
#include "printing/druckerausgabe.h"

#include "printing/checkfields.h"
#include "printing/searchtitle.h"
#include "reportlib/reportlib.h"
#include "store/checkbook.h"
#include "ui/errorreport.h"
#include "ui/formscaling.h"

#include <QFrame>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

void SetUpReportLib(TReportLib &lib)
{
    lib.Dialog3DText = TReportLib::Texts_3D;
    lib.DialogMode = TReportLib::Mode_1;
    lib.NewExpressions = TReportLib::Enable;
    lib.OnlyOneTable = true;
    lib.SupportPageBreak = TReportLib::Yes;
    lib.Loaded();
}

TDruckerausgabe::TDruckerausgabe(Checkbook &book, TReportLib &fieldLib, std::function<QString()> programDirectory,
                                 QWidget *parent)
    : QDialog(parent), m_book(book), m_fieldLib(fieldLib), m_programDirectory(std::move(programDirectory))
{
    setObjectName(QStringLiteral("Druckerausgabe"));
    setWindowTitle(QStringLiteral("Druckerausgabe"));
    setModal(true);
    ScaleFormToScreen(*this, 335, 270);

    Button1 = new QPushButton(QStringLiteral("&Drucken"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(35, 25, 246, 33);
    Button2 = new QPushButton(QStringLiteral("Druck&vorschau"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(35, 75, 246, 33);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abbruch"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(100, 195, 141, 33);

    // Panel1 lies under the two print buttons (they come first in the tab
    // order and are drawn over it); Panel2 is the bevelled strip behind the
    // printer setup button.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(10, 15, 306, 171);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(2);
    Panel2->setGeometry(10, 110, 286, 46);
    Button3 = new QPushButton(QStringLiteral("Druck&ereinrichten"), Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(25, 120, 246, 28);
    Panel1->lower();

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, BitBtn2);
    setTabOrder(BitBtn2, Button3);

    ReportLib1 = std::make_unique<TReportLib>(this);
    SetUpReportLib(*ReportLib1);

    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { Button3Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TDruckerausgabe::~TDruckerausgabe() = default;

void TDruckerausgabe::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

void TDruckerausgabe::Button1Click()
{
    PrintAndClose(reportlib::PrintToPrinter);
}

void TDruckerausgabe::Button2Click()
{
    PrintAndClose(reportlib::PrintToPreview);
}

void TDruckerausgabe::PrintAndClose(qint16 printMode)
{
    if (SettlePendingCheck && !SettlePendingCheck())
        return;
    // The dialog closes after the run whatever became of it; an error on the
    // way is shown by the guard and closes it too.
    const auto close = qScopeGuard([this] { accept(); });
    PrintCheckList(printMode);
}

void TDruckerausgabe::Button3Click()
{
    // The same project file as printing: a bare name would name a file in
    // the process's working directory, which printing never reads.
    ReportLib1->SetupPrinter(ReportLib1->hJob(), this, reportlib::ProjectList,
                             CheckListProjectPath(m_programDirectory()));
}

void TDruckerausgabe::PrintCheckList(qint16 printMode)
{
    TTable &checks = m_book.Hauptfenster.Tbl_Scheck;
    // Reopening drops a check still being typed and starts at the first
    // check in the register's order.
    checks.Close();
    checks.Open();

    m_records = 0;
    m_pageBreaks = 0;
    const QString programDirectory = m_programDirectory();
    const QString previewDirectory = CheckListPreviewDirectory(programDirectory);

    DefineCheckFields(m_fieldLib, m_book);
    QStringList fieldNames;
    for (const TReportField &field : TReportLib::DefinedFields())
        fieldNames << field.name;
    const TSearchProject searchProject(CheckListProjectPath(programDirectory), fieldNames,
                                       ShownSearch ? ShownSearch() : QString());
    const QString &project = searchProject.path();
    TReportLib &lib = *ReportLib1;
    const qint16 job = lib.hJob();
    qint16 result = lib.StartPrint(job, reportlib::ProjectList, project, printMode, reportlib::BoxProgress, this,
                                   QStringLiteral("Druckausgabe"));
    if (result != 0)
        return;
    lib.SetPreviewDir(job, previewDirectory);
    lib.SetPrintOption(job, reportlib::PrintOptionFlags, reportlib::PrintOptionOfferPrinter);
    result = lib.ShowPrintOptions(job, this, QStringLiteral("Drucken"));
    if (result != 0)
        return;

    result = lib.PrintPage(job);
    {
        // The walk moves the register without the grid and the open balance
        // following every record (each move would run the balance query
        // again); they catch up once, where the walk stops.
        checks.DisableControls();
        const auto enable = qScopeGuard([&checks] { checks.EnableControls(); });
        checks.First();
        while (!checks.Eof() && result == 0) {
            DefineCheckFields(m_fieldLib, m_book);
            result = lib.PrintRecord(job);
            QString text;
            if (result == reportlib::ResultLineDoesNotFit) {
                // The record stays current and is sent again on the new page.
                result = lib.PrintPage(job);
                ++m_pageBreaks;
                text = QStringLiteral("nächste Seite: ") + QString::number(m_pageBreaks);
            } else {
                checks.Next();
                ++m_records;
                text = QString::number(m_records) + QStringLiteral(". Datensatz");
            }
            lib.SetProgressText(job, text, 0);
            if (OnProgressText)
                OnProgressText(text);
        }
    }
    lib.EndPrint(job, 0);

    if (result < 0 || printMode != reportlib::PrintToPreview)
        return;
    lib.ShowPreview(job, project, previewDirectory, this);
    lib.DeletePreview(job, project, previewDirectory);
}
