// SPDX-License-Identifier: GPL-3.0-or-later
// What the report library asks of windows: its error and notice messages,
// the print options, the progress box of a run, the printer setup and the
// preview. The library draws none of them itself. A program with windows
// installs its own (reportui/reportwindows.h); without one the library runs
// headless: messages go to standard error, the print options keep what the
// project says, a run shows no progress, and there is neither a printer
// setup nor a preview window.
#pragma once

#include "reportlib/listproject.h"

#include <QString>

#include <memory>

class QWidget;

namespace reportlib {

// What the print options start from.
struct TPrintOptionsRequest {
    QString caption;
    QString printer;       // the printer in use; empty when the system has none
    int copies = 1;
    bool preview = false;  // a preview run: the printer only chooses the page layout
    bool offerPrinter = false;
};

// What the print options decided. A run for the printer may end up as a
// preview or as a PDF file instead (when there is no printer to print on).
struct TPrintOptionsChoice {
    enum TTarget { Printer, Preview, PdfFile };
    TTarget target = Printer;
    QString printer;
    int copies = 1;
    QString pdfFile;  // PdfFile: where the pages go
};

// The progress box of one run; it closes when the object goes.
class TReportProgress {
public:
    virtual ~TReportProgress() = default;
    virtual void setText(const QString &text) = 0;
    // True once the user asked to stop the run.
    virtual bool aborted() const = 0;
    // The window, for callers that look at it; null when there is none.
    virtual QWidget *window() const { return nullptr; }
};

class TReportWindows {
public:
    virtual ~TReportWindows() = default;

    virtual void showError(QWidget *parent, const QString &text);
    virtual void showNotice(QWidget *parent, const QString &text);
    // No language code gave a job: caption and text of the report error.
    virtual void showReportError(QWidget *form, const QString &caption, const QString &text);
    // False when the user cancelled; choice is filled when true.
    virtual bool printOptions(QWidget *parent, const TPrintOptionsRequest &request, TPrintOptionsChoice &choice);
    // The progress box of a run, or null for none.
    virtual std::unique_ptr<TReportProgress> openProgress(QWidget *parent, const QString &title);
    // The printer and page setup of project, starting at printer. False
    // when nothing is to be saved; project holds the choice when true.
    virtual bool setupPrinter(QWidget *parent, TListProject &project, const QString &printer);
    // The modal preview over a run's preview files; a result of the protocol.
    virtual qint16 showPreview(QWidget *parent, const QString &pdfPath, const QString &pagesPath, const QString &title);
};

// The windows the library uses; null restores the headless ones. Returns
// the windows used until now, for a caller that puts them back.
std::shared_ptr<TReportWindows> SetReportWindows(std::shared_ptr<TReportWindows> windows);
TReportWindows &ReportWindows();

} // namespace reportlib
