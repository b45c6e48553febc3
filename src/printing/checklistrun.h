// SPDX-License-Identifier: GPL-3.0-or-later
// One print run of the check list through the report library: every check
// of the open checkbook in the register's order, one record each, the page
// breaks left to this walk by the -998 rule. No window of its own: the
// printing dialog runs it, and so does the command line's --print-pdf.
#pragma once

#include <QString>

#include <functional>

class Checkbook;
class QWidget;
class TReportLib;

class TCheckListRun {
public:
    // book: the checkbook whose check table is walked; fieldLib: the report
    // component through which the check fields are defined; lib: the one
    // that runs the job.
    TCheckListRun(Checkbook &book, TReportLib &fieldLib, TReportLib &lib);

    // Reopens the check table (a check being typed is dropped), defines the
    // check fields, and runs StartPrint to EndPrint on project in printMode
    // (256 printer, 512 preview) with the preview files in previewDirectory.
    // The result is the walk's last one: negative when the run did not
    // start, was cancelled in the print options, aborted or failed, so that
    // no preview is to be shown. An error of the walk itself (the checkbook
    // failing) ends the run without output, closes its progress box and
    // reaches the caller.
    qint16 Run(qint16 printMode, const QString &project, const QString &previewDirectory, QWidget *window);

    // The counters of the last run: records sent and page breaks.
    qint64 RecordsSent() const { return m_records; }
    qint64 PageBreaks() const { return m_pageBreaks; }
    // Sees every progress text of a run as it is sent.
    std::function<void(const QString &text)> OnProgressText;
    // A preview run for a caller that shows no preview: the PDF alone.
    bool PdfOnly = false;

private:
    Checkbook &m_book;
    TReportLib &m_fieldLib;
    TReportLib &m_lib;
    qint64 m_records = 0;
    qint64 m_pageBreaks = 0;
};

// Gives a report component the program's set-up: 3D texts and dialog mode 1
// in the library's dialog style, and the job options for new expressions,
// one table and the caller's page breaks.
void SetUpReportLib(TReportLib &lib);
