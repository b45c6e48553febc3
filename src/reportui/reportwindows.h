// SPDX-License-Identifier: GPL-3.0-or-later
// The report library's windows for a program with widgets: its errors in the
// program's error box, its notices in a message box, the print options,
// progress box and printer setup of reportdialogs.h and the preview window.
#pragma once

#include "reportlib/reportwindows.h"

namespace reportlib {

class TWidgetReportWindows : public TReportWindows {
public:
    void showError(QWidget *parent, const QString &text) override;
    void showNotice(QWidget *parent, const QString &text) override;
    void showReportError(QWidget *form, const QString &caption, const QString &text) override;
    bool printOptions(QWidget *parent, const TPrintOptionsRequest &request, TPrintOptionsChoice &choice) override;
    std::unique_ptr<TReportProgress> openProgress(QWidget *parent, const QString &title) override;
    bool setupPrinter(QWidget *parent, TListProject &project, const QString &printer) override;
    qint16 showPreview(QWidget *parent, const QString &pdfPath, const QString &pagesPath, const QString &title) override;
};

// Gives the report library these windows.
void InstallReportWindows();

} // namespace reportlib
