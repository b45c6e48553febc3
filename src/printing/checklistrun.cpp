// SPDX-License-Identifier: GPL-3.0-or-later
// The check list's walk of the printing protocol.
#include "printing/checklistrun.h"

#include "printing/checkfields.h"
#include "reportlib/reportlib.h"
#include "store/checkbook.h"

#include <QScopeGuard>

void SetUpReportLib(TReportLib &lib)
{
    lib.Dialog3DText = TReportLib::Texts_3D;
    lib.DialogMode = TReportLib::Mode_1;
    lib.NewExpressions = TReportLib::Enable;
    lib.OnlyOneTable = true;
    lib.SupportPageBreak = TReportLib::Yes;
    lib.Loaded();
}

TCheckListRun::TCheckListRun(Checkbook &book, TReportLib &fieldLib, TReportLib &lib)
    : m_book(book), m_fieldLib(fieldLib), m_lib(lib)
{
}

qint16 TCheckListRun::Run(qint16 printMode, const QString &project, const QString &previewDirectory, QWidget *window)
{
    TTable &checks = m_book.Hauptfenster.Tbl_Scheck;
    // Reopening drops a check still being typed and starts at the first
    // check in the register's order.
    checks.Close();
    checks.Open();

    m_records = 0;
    m_pageBreaks = 0;
    DefineCheckFields(m_fieldLib, m_book);
    TReportLib &lib = m_lib;
    const qint16 job = lib.hJob();
    qint16 result = lib.StartPrint(job, reportlib::ProjectList, project, printMode, reportlib::BoxProgress, window,
                                   QStringLiteral("Druckausgabe"));
    if (result != 0)
        return result;
    // From here the run ends in EndPrint, or, when the walk fails, without
    // output: the progress box never outlives it.
    auto abandon = qScopeGuard([&lib, job] { lib.AbandonPrint(job); });
    lib.SetPreviewDir(job, previewDirectory);
    lib.SetPrintOption(job, reportlib::PrintOptionFlags,
                       reportlib::PrintOptionOfferPrinter | (PdfOnly ? reportlib::PrintOptionPdfOnly : 0));
    result = lib.ShowPrintOptions(job, window, QStringLiteral("Drucken"));
    if (result != 0)
        return result;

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
    abandon.dismiss();
    const qint16 ended = lib.EndPrint(job, 0);
    return result < 0 ? result : ended;
}
