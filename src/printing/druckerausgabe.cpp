// SPDX-License-Identifier: GPL-3.0-or-later
// The printing dialog and the print run of the check list.
#include "printing/druckerausgabe.h"

#include "printing/checkfields.h"
#include "printing/checklistrun.h"
#include "printing/searchtitle.h"
#include "reportlib/reportlib.h"
#include "store/checkbook.h"
#include "ui/errorreport.h"
#include "ui/formscaling.h"
#include "ui/icons.h"

#include <QFrame>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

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
    BitBtn2 = new QPushButton(StandardIcon(this, QStyle::SP_DialogCancelButton), QStringLiteral("Abbruch"), this);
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
    // The dialog closes after a run that ended, whatever became of it. An
    // error of the walk leaves here on its way to the error box, which shows
    // it over the dialog; the dialog stays open for another try.
    PrintCheckList(printMode);
    accept();
}

void TDruckerausgabe::Button3Click()
{
    // The same project file as printing: a bare name would name a file in
    // the process's working directory, which printing never reads. The
    // check fields come first, so that a setup without a project yet writes
    // the default layout of the check list, not one without columns.
    DefineCheckFields(m_fieldLib, m_book);
    ReportLib1->SetupPrinter(ReportLib1->hJob(), this, reportlib::ProjectList,
                             CheckListProjectPath(m_programDirectory()));
}

void TDruckerausgabe::PrintCheckList(qint16 printMode)
{
    const QString programDirectory = m_programDirectory();
    const QString previewDirectory = CheckListPreviewDirectory(programDirectory);

    // A search prints what the register shows, with the search in the list's
    // title line: the run prints a copy of the project (the field names are
    // those of the check fields, defined first).
    DefineCheckFields(m_fieldLib, m_book);
    QStringList fieldNames;
    for (const TReportField &field : TReportLib::DefinedFields())
        fieldNames << field.name;
    const TSearchProject searchProject(CheckListProjectPath(programDirectory), fieldNames,
                                       ShownSearch ? ShownSearch() : QString());
    const QString &project = searchProject.path();

    TCheckListRun run(m_book, m_fieldLib, *ReportLib1);
    run.OnProgressText = OnProgressText;
    const auto counters = qScopeGuard([this, &run] {
        m_records = run.RecordsSent();
        m_pageBreaks = run.PageBreaks();
    });
    const qint16 result = run.Run(printMode, project, previewDirectory, this);
    if (result < 0 || printMode != reportlib::PrintToPreview)
        return;
    TReportLib &lib = *ReportLib1;
    lib.ShowPreview(lib.hJob(), project, previewDirectory, this);
    lib.DeletePreview(lib.hJob(), project, previewDirectory);
}
