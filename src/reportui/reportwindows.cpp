// SPDX-License-Identifier: GPL-3.0-or-later
// The widgets behind the report library's seam.
#include "reportui/reportwindows.h"

#include "reportlib/reportlib.h"
#include "reportui/previewwindow.h"
#include "reportui/reportdialogs.h"
#include "ui/errorreport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace reportlib {

namespace {

// Ties a progress box to the lifetime of this object: the constructor shows it, the destructor
// takes it down. The box is also a child of parent and can be deleted with it first, so each use
// goes through the QPointer, which is null by then.
class TProgressWindow : public TReportProgress {
public:
    TProgressWindow(QWidget *parent, const QString &title) : m_box(new TProgressBox(parent, title))
    {
        m_box->show();
    }
    ~TProgressWindow() override
    {
        if (m_box) {
            // hide() takes the box off the screen at once. The delete waits for the event loop, so
            // a box that is still handling an event is not freed under it.
            m_box->hide();
            m_box->deleteLater();
        }
    }
    void setText(const QString &text) override
    {
        if (m_box)
            m_box->setText(text);
    }
    // A box that is already gone counts as not aborted, and window() is then null.
    bool aborted() const override { return m_box && m_box->aborted(); }
    QWidget *window() const override { return m_box; }

private:
    QPointer<TProgressBox> m_box;
};

} // namespace

void TWidgetReportWindows::showError(QWidget *parent, const QString &text)
{
    ShowErrorMessage(parent, text);
}

void TWidgetReportWindows::showNotice(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::NoButton,
                    parent);
    box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    box.exec();
}

void TWidgetReportWindows::showReportError(QWidget *form, const QString &caption, const QString &text)
{
    QMessageBox::critical(form, caption, text);
}

bool TWidgetReportWindows::printOptions(QWidget *parent, const TPrintOptionsRequest &request,
                                        TPrintOptionsChoice &choice)
{
    TPrintOptionsDialog dialog(parent, request.caption, request.printer, request.copies, request.preview,
                               request.offerPrinter);
    // choice is written only after acceptance; on cancel the caller's value stays as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.choice();
    return true;
}

// The caller owns the progress object, and releasing it closes the box.
std::unique_ptr<TReportProgress> TWidgetReportWindows::openProgress(QWidget *parent, const QString &title)
{
    return std::make_unique<TProgressWindow>(parent, title);
}

bool TWidgetReportWindows::setupPrinter(QWidget *parent, TListProject &project, const QString &printer)
{
    TPrinterSetupDialog dialog(parent, project, printer);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Replaces the caller's project as a whole, and only once the dialog was accepted.
    project = dialog.result();
    return true;
}

qint16 TWidgetReportWindows::showPreview(QWidget *parent, const QString &pdfPath, const QString &pagesPath,
                                         const QString &title)
{
    TPreviewWindow preview(parent, pdfPath, pagesPath, title);
    // Loading has already happened in the constructor, so a failure is reported before any preview
    // window appears. ResultOk only says that the preview was shown and closed.
    if (!preview.isLoaded()) {
        ShowErrorMessage(parent, preview.loadError());
        return ResultError;
    }
    preview.exec();
    return ResultOk;
}

void InstallReportWindows()
{
    SetReportWindows(std::make_shared<TWidgetReportWindows>());
}

} // namespace reportlib
