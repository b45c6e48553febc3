// SPDX-License-Identifier: GPL-3.0-or-later
// The component: its jobs, the library-wide field definitions and dialog
// style, and the print run from StartPrint to EndPrint.
#include "reportlib/reportlib.h"

#include "reportlib/listrun.h"
#include "reportlib/pagelist.h"
#include "reportlib/printers.h"
#include "reportlib/reportwindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

namespace {

using namespace reportlib;

// The field definitions every job prints from.
class TFieldRegistry : public TFieldSource {
public:
    // Kept in the order of first definition, which is also the column order names() gives. index
    // holds each name's position here, so the two change together; fields are never removed
    // singly, which keeps the positions valid.
    QList<TReportField> fields;
    QHash<QString, int> index;

    // Defining a name again replaces its contents and type in place. After A, B and A again there
    // are still two fields, and A is still at position 0.
    void define(const QString &name, const QString &contents, qint32 type)
    {
        const auto it = index.constFind(name);
        if (it != index.constEnd()) {
            TReportField &f = fields[*it];
            f.contents = contents;
            f.type = type;
            return;
        }
        // Taken before the append, size() is the position the new field is about to get: with two
        // fields present, the third is entered as 2.
        index.insert(name, static_cast<int>(fields.size()));
        fields.append(TReportField{name, contents, type});
    }
    // An unknown name answers false and leaves value untouched, so a field that is defined but
    // empty can be told from one that is missing.
    bool field(const QString &name, QString &value) const override
    {
        const auto it = index.constFind(name);
        if (it == index.constEnd())
            return false;
        value = fields.at(*it).contents;
        return true;
    }
    // The fields a default layout shows as columns.
    QStringList names() const
    {
        QStringList result;
        for (const TReportField &f : fields)
            if (f.type != FieldVariable)
                result.append(f.name);
        return result;
    }
};

// One registry for the whole process, built at the first call. A field defined through one job is
// seen by all others and outlives CloseJob; only ClearDefinedFields empties it.
TFieldRegistry &Fields()
{
    static TFieldRegistry registry;
    return registry;
}

// The style and the hooks belong to the process, not to a job or component: the last one to set
// them decides for all. An empty hook leaves the library to its own behaviour.
quint16 g_dialogStyle = 0;
TReportLib::TDesignLayoutHook g_designHook;
TReportLib::TOpenJobHook g_openJobHook;
TReportLib::TReportErrorHook g_reportErrorHook;
TReportLib::TNoticeHook g_noticeHook;

constexpr int PollMs = 50;  // how often a run looks at the progress box's button

QString Quoted(const QString &text)
{
    return u'„' + text + u'“';
}

} // namespace

namespace reportlib {

void ShowNotice(QWidget *parent, const QString &text)
{
    // The hook replaces the window instead of preceding it, so that a program which takes the
    // notices itself shows no second box.
    if (g_noticeHook) {
        g_noticeHook(parent, text);
        return;
    }
    ReportWindows().showNotice(parent, text);
}

void ShowReportErrorMessage(QWidget *parent, const QString &text)
{
    ReportWindows().showError(parent, text);
}

} // namespace reportlib

// One report job: its options and the run in progress.
class TReportJob {
public:
    // Both option tables belong to the job and survive endRun(). An option that was never set
    // reads as 0.
    QHash<qint16, qint32> options;
    QHash<qint16, quint16> printOptions;

    // Set by StartPrint once nothing can fail any more and cleared by endRun(). The calls that lay
    // out or finish pages answer ResultNotPrinting without it.
    bool running = false;
    bool aborted = false;
    // What the caller asked for at StartPrint. It stays fixed during the run while target may
    // change, and EndPrint compares the two to learn who shows the preview.
    qint16 mode = PrintToPreview;
    qint16 boxKind = 0;
    QString projectFile;
    QString previewDir;
    QWidget *window = nullptr;  // the caller's form; it outlives the run it started
    QString boxTitle;
    TListRun run;
    QString printer;
    int copies = 1;
    TDuplex duplex = TDuplex::None;
    // Where the pages go at EndPrint: what the print mode says, unless the
    // print options chose a preview or a PDF file for a printer run.
    TPrintOptionsChoice::TTarget target = TPrintOptionsChoice::Preview;
    QString pdfFile;
    std::unique_ptr<TReportProgress> box;
    // Kept apart from box because openProgress() may give no box; without the flag every poll()
    // would ask for one again.
    bool boxOpened = false;
    QElapsedTimer sincePoll;

    // Ends the run whatever became of it; the progress box closes with it.
    void endRun()
    {
        // Harmless when no run is going, which StartPrint and CloseJob rely on. Options, preview
        // directory and project path stay. A reference taken from run.pages() must not be used
        // after this.
        running = false;
        aborted = false;
        box.reset();
        boxOpened = false;
        run = TListRun();
    }

    // Shows the progress box once the run begins to lay out pages, and lets
    // it take its clicks now and then.
    bool poll()
    {
        // The first poll comes from PrintPage or PrintRecord, so a caller that shows the print
        // options before its first page has no progress box standing beside them.
        if (boxKind == BoxProgress && !boxOpened) {
            boxOpened = true;
            box = ReportWindows().openProgress(window, boxTitle);
            // One round of events at once, so that the new box is painted before the layout keeps
            // the thread busy.
            if (box)
                QCoreApplication::processEvents();
            sincePoll.start();
        }
        // At most one round of events per PollMs. With records of 1 ms each, about one in fifty
        // pays for it. Whatever the application has pending runs in that round, not just the click
        // on the box.
        if (box && (!sincePoll.isValid() || sincePoll.elapsed() >= PollMs)) {
            QCoreApplication::processEvents();
            sincePoll.start();
        }
        // Once set, the flag holds until endRun(), so every later call of the run gets the same
        // answer.
        if (box && box->aborted())
            aborted = true;
        return !aborted;
    }
    void setBoxText(const QString &text)
    {
        if (box)
            box->setText(text);
    }
};

TReportLib::TReportLib(QWidget *form) : m_form(form)
{
    // Stops at the first language that opens. Without an open-job hook that is language 0. If a
    // hook refuses 0 and 1, language 2 opens, still as job 0, because refused attempts add nothing
    // to m_jobs.
    for (qint16 language = 0; language <= 8 && m_hJob < 0; ++language)
        m_hJob = OpenJob(language);
    if (m_hJob >= 0)
        return;
    const QString caption = QStringLiteral("Report Error");
    const QString text = QStringLiteral("Can't find the report library's default language file.");
    // A hook takes over both the message and the quit: the program then goes on with a negative
    // m_hJob, which jobFor() answers with null.
    if (g_reportErrorHook) {
        g_reportErrorHook(form, caption, text);
        return;
    }
    ReportWindows().showReportError(form, caption, text);
    // The event loop may not run yet; the quit waits for it.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
}

TReportLib::~TReportLib()
{
    // CloseJob empties a slot without shortening the list, so the count holds still during the
    // loop.
    for (qint16 job = 0; job < m_jobs.size(); ++job)
        CloseJob(job);
}

void TReportLib::Loaded()
{
    // Starts from the style in force, so that bits other than the 3D text and the mode are carried
    // over.
    quint16 style = g_dialogStyle;
    style = static_cast<quint16>(Dialog3DText == Texts_3D ? (style | DialogStyle3DText) : (style & ~DialogStyle3DText));
    // Mode_n is the low byte n + 1 (Mode_1 gives 2).
    style = static_cast<quint16>((style & ~DialogStyleModeMask) | (static_cast<int>(DialogMode) + 1));
    // The style is stored even without an open job, as SetDialogStyle ignores the number. The
    // options below need one, and go to m_hJob alone: a job opened separately starts with none of
    // them set.
    SetDialogStyle(m_hJob, static_cast<qint16>(style));
    SetJobOption(m_hJob, JobOptionNewExpressions, NewExpressions == Enable ? 1 : 0);
    SetJobOption(m_hJob, JobOptionOnlyOneTable, OnlyOneTable ? 1 : 0);
    SetJobOption(m_hJob, JobOptionSupportPageBreak, SupportPageBreak == Yes ? 1 : 0);
}

qint16 TReportLib::OpenJob(qint16 language)
{
    if (g_openJobHook) {
        // The hook can only refuse. An answer of 0 or more means "go on" and is not the job
        // number. It is asked before the range check, so it also sees languages outside 0 to 8.
        const qint16 answer = g_openJobHook(language);
        if (answer < 0)
            return answer;
    }
    if (language < 0 || language > 8)
        return ResultError;
    // A job's number is its position, and positions are not reused: after jobs 0 and 1 are opened
    // and 0 is closed, the next is 2. An old number therefore never reaches a newer job.
    m_jobs.append(std::make_shared<TReportJob>());
    return static_cast<qint16>(m_jobs.size() - 1);
}

void TReportLib::CloseJob(qint16 job)
{
    // Closing a job twice, or one that never existed, does nothing.
    TReportJob *j = jobFor(job);
    if (!j)
        return;
    j->endRun();
    m_jobs[job].reset();
    if (job == m_hJob)
        m_hJob = -1;
}

// The one place where job numbers are checked: negative, past the end and closed all give null,
// which the callers turn into ResultBadJob. The pointer is good until CloseJob.
TReportJob *TReportLib::jobFor(qint16 job) const
{
    if (job < 0 || job >= m_jobs.size())
        return nullptr;
    return m_jobs.at(job).get();
}

qint16 TReportLib::DefineField(qint16 job, const QString &name, const QString &contents, qint32 type,
                               const QString &reserved)
{
    Q_UNUSED(reserved);
    // The job is only checked for being open; the definition itself goes to the registry all jobs
    // share.
    if (!jobFor(job))
        return ResultBadJob;
    // Trimmed for this test only; the name is stored as it was given.
    if (name.trimmed().isEmpty())
        return ResultError;
    Fields().define(name, contents, type);
    return ResultOk;
}

QList<TReportField> TReportLib::DefinedFields()
{
    return Fields().fields;
}

void TReportLib::ClearDefinedFields()
{
    // Both must go together: a name left in the index would make define() write to a position the
    // empty list does not have.
    Fields().fields.clear();
    Fields().index.clear();
}

void TReportLib::SetDesignLayoutHook(TDesignLayoutHook hook)
{
    g_designHook = std::move(hook);
}

void TReportLib::SetOpenJobHook(TOpenJobHook hook)
{
    g_openJobHook = std::move(hook);
}

void TReportLib::SetReportErrorHook(TReportErrorHook hook)
{
    g_reportErrorHook = std::move(hook);
}

void TReportLib::SetNoticeHook(TNoticeHook hook)
{
    g_noticeHook = std::move(hook);
}

qint16 TReportLib::DesignLayout(qint16 job, QWidget *window, const QString &title, qint16 projectType,
                                const QString &projectFile)
{
    if (!jobFor(job))
        return ResultBadJob;
    if (projectType != ProjectList)
        return ResultError;
    // The library brings no designer of its own. With a hook, everything from loading to the
    // result is left to it.
    if (!g_designHook) {
        ShowNotice(window, QStringLiteral("Der Entwurf von Listen ist in dieser Version nicht verfügbar."));
        return ResultError;
    }
    return g_designHook(*this, job, window, title, projectFile);
}

qint16 TReportLib::SetupPrinter(qint16 job, QWidget *window, qint16 projectType, const QString &projectFile)
{
    if (!jobFor(job))
        return ResultBadJob;
    if (projectType != ProjectList)
        return ResultError;
    // The defined names are passed along for a default layout. Damaged alone stops the setup; with
    // any other status the project the loader returned is used.
    const TLoadResult loaded = LoadListProject(projectFile, Fields().names());
    if (loaded.status == TLoadStatus::Damaged) {
        ShowReportErrorMessage(window, loaded.message);
        return ResultError;
    }
    const QString printer = ResolvePrinter(loaded.project.printer.printerName, window, true);
    TListProject project = loaded.project;
    // Only a name that is gone is replaced. If the project names "A" and the system falls back to
    // "B", the project now says "B"; an empty name stays empty, so that the project remains tied
    // to no printer.
    if (printer != project.printer.printerName && !project.printer.printerName.isEmpty())
        project.printer.printerName = printer;
    // The changes so far are in a local copy. Cancelling leaves the project file alone, the
    // replaced printer name included.
    if (!ReportWindows().setupPrinter(window, project, printer))
        return ResultCancelled;
    QString message;
    if (!SaveListProject(project, projectFile, &message)) {
        ShowReportErrorMessage(window, message);
        return ResultError;
    }
    return ResultOk;
}

qint16 TReportLib::StartPrint(qint16 job, qint16 projectType, const QString &projectFile, qint16 printMode,
                              qint16 boxKind, QWidget *window, const QString &boxTitle)
{
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    // Comes before the remaining checks, so that a refused start also leaves the job idle. A run
    // still open is dropped without output.
    j->endRun();
    if (projectType != ProjectList || (printMode != PrintToPrinter && printMode != PrintToPreview))
        return ResultError;
    const TLoadResult loaded = LoadListProject(projectFile, Fields().names());
    if (loaded.status == TLoadStatus::Damaged) {
        ShowReportErrorMessage(window, loaded.message);
        return ResultError;
    }
    QString error;
    // running is still false here: after a failed prepare() the caller's PrintPage gets
    // ResultNotPrinting instead of working on half a run.
    if (!j->run.prepare(loaded.project, Fields(), &error)) {
        ShowReportErrorMessage(window, error);
        return ResultError;
    }
    // A run may be long: its finished pages wait on disk, not in memory.
    j->run.pages().enableSpilling();
    j->running = true;
    j->aborted = false;
    j->mode = printMode;
    j->boxKind = boxKind;
    j->projectFile = projectFile;
    // A directory set through SetPreviewDir wins; the project's own folder is used only where none
    // was given.
    if (j->previewDir.isEmpty())
        j->previewDir = QFileInfo(projectFile).absolutePath();
    j->window = window;
    j->boxTitle = boxTitle;
    j->target = printMode == PrintToPreview ? TPrintOptionsChoice::Preview : TPrintOptionsChoice::Printer;
    j->pdfFile.clear();
    // Taken from the project anew for each run, so that what the print options chose for the last
    // run does not carry over. They hold as they are when ShowPrintOptions is not called.
    j->printer = loaded.project.printer.printerName;
    j->copies = loaded.project.printer.copies;
    j->duplex = loaded.project.printer.duplex;
    return ResultOk;
}

qint16 TReportLib::SetPreviewDir(qint16 job, const QString &previewDir)
{
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    // Neither checked nor created here; writePreview() creates it. EndPrint builds its paths from
    // the value in force at that moment.
    j->previewDir = previewDir;
    return ResultOk;
}

qint16 TReportLib::SetPrintOption(qint16 job, qint16 option, quint16 value)
{
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    j->printOptions.insert(option, value);
    return ResultOk;
}

qint16 TReportLib::ShowPrintOptions(qint16 job, QWidget *window, const QString &text)
{
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    if (!j->running)
        return ResultNotPrinting;
    const bool preview = j->mode == PrintToPreview;
    TPrintOptionsRequest request;
    request.caption = text;
    // A preview takes no more than a paper size from the printer, so a missing one is passed over
    // silently; before real printing the user is told.
    request.printer = ResolvePrinter(j->printer, window, !preview);
    request.copies = j->copies;
    request.preview = preview;
    request.offerPrinter = (j->printOptions.value(PrintOptionFlags) & PrintOptionOfferPrinter) != 0;
    TPrintOptionsChoice choice;
    // Cancelling ends the run here. An EndPrint that follows gets ResultNotPrinting.
    if (!ReportWindows().printOptions(window, request, choice)) {
        j->endRun();
        return ResultCancelled;
    }
    const QString &printer = request.printer;
    if (preview) {
        // The printer only decides the page layout of the preview.
        const QString chosen = choice.printer;
        // Only a printer other than the one proposed changes the paper. A project in A4 stays in
        // A4 when the proposal is accepted, even if that printer defaults to Letter; choosing
        // another printer that defaults to Letter switches to it.
        if (!chosen.isEmpty() && chosen != printer) {
            const QPrinterInfo info = QPrinterInfo::printerInfo(chosen);
            if (!info.isNull() && info.defaultPageSize().isValid()) {
                // A copy of the project's page setup, in which nothing but the paper is exchanged.
                TPageSetup page = j->run.project().page;
                page.paper = QPageSize::key(info.defaultPageSize().id());
                // A custom size has no standard name to lay out by, so the project's paper is put
                // back.
                if (page.paper.isEmpty() || info.defaultPageSize().id() == QPageSize::Custom)
                    page.paper = j->run.project().page.paper;
                j->run.setPage(page);
            }
        }
    } else {
        // The choice does not cover duplex, which stays as the project has it.
        j->target = choice.target;
        j->pdfFile = choice.pdfFile;
        j->printer = choice.printer;
        j->copies = choice.copies;
    }
    return ResultOk;
}

qint16 TReportLib::PrintPage(qint16 job)
{
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    if (!j->running)
        return ResultNotPrinting;
    // An abort ends nothing by itself. The run stays open until EndPrint, which also removes the
    // preview files, or AbandonPrint.
    if (!j->poll())
        return ResultUserAborted;
    QString error;
    if (!j->run.newPage(&error)) {
        ShowReportErrorMessage(j->window, error);
        return ResultError;
    }
    return ResultOk;
}

qint16 TReportLib::PrintRecord(qint16 job)
{
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    if (!j->running)
        return ResultNotPrinting;
    if (!j->poll())
        return ResultUserAborted;
    QString error;
    // A job without the option reads 0 here and so does not defer the break.
    const bool deferBreak = j->options.value(JobOptionSupportPageBreak) == 1;
    switch (j->run.printLine(deferBreak, &error)) {
    case TListRun::LinePrinted:
        return ResultOk;
    // Not an error: no message is shown and the run stays open for the caller to go on with.
    case TListRun::LineDoesNotFit:
        return ResultLineDoesNotFit;
    case TListRun::LineError:
        break;
    }
    ShowReportErrorMessage(j->window, error);
    return ResultError;
}

qint16 TReportLib::SetProgressText(qint16 job, const QString &text, qint16 percent)
{
    Q_UNUSED(percent);
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    // Without a box the text is dropped. This also holds between StartPrint and the first page,
    // since the box opens with the first poll().
    j->setBoxText(text);
    return ResultOk;
}

qint16 TReportLib::EndPrint(qint16 job, qint16 flags)
{
    Q_UNUSED(flags);
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    if (!j->running)
        return ResultNotPrinting;
    // The run ends here however it ends: its progress box goes with it.
    const auto end = qScopeGuard([j] { j->endRun(); });
    const QString pdfPath = PreviewPdfPath(j->projectFile, j->previewDir);
    const QString pagesPath = PreviewPagesPath(j->projectFile, j->previewDir);
    // The box is asked once more because a click may have come in after the last poll().
    if (j->aborted || (j->box && j->box->aborted())) {
        // Nothing of an aborted run is left to be shown.
        if (j->mode == PrintToPreview) {
            // A printer run has written no such files at this point, so a preview left from before
            // stays.
            QFile::remove(pdfPath);
            QFile::remove(pagesPath);
        }
        return ResultUserAborted;
    }
    QString error;
    if (!j->run.finish(&error)) {
        ShowReportErrorMessage(j->window, error);
        return ResultError;
    }
    // Refers into the run, which the guard above clears on return; all output therefore has to be
    // done before this method ends.
    TPageList &pages = j->run.pages();
    switch (j->target) {
    case TPrintOptionsChoice::Preview:
        // writePreview() has already shown its error and removed its files.
        if (!writePreview(*j, pages))
            return ResultError;
        // In a preview run the files stay where they are: the caller opens them with ShowPreview
        // and removes them with DeletePreview.
        if (j->mode != PrintToPreview) {
            // A printer run that the print options turned into a preview:
            // its caller shows none, so the library does, and cleans up.
            j->box.reset();
            const qint16 shown = ReportWindows().showPreview(j->window, pdfPath, pagesPath,
                                                             QFileInfo(j->projectFile).fileName());
            // The files go as soon as showPreview() returns, so whatever implements it must be
            // done with them by then.
            QFile::remove(pdfPath);
            QFile::remove(pagesPath);
            return shown;
        }
        return ResultOk;
    case TPrintOptionsChoice::PdfFile:
        // WritePdf() reports no progress, so the text has to be painted before it starts.
        j->setBoxText(QStringLiteral("PDF-Datei wird geschrieben..."));
        QCoreApplication::processEvents();
        if (!WritePdf(pages, j->pdfFile, &error)) {
            ShowReportErrorMessage(j->window, error);
            return ResultError;
        }
        return ResultOk;
    case TPrintOptionsChoice::Printer:
        break;
    }
    return playOntoPrinter(*j, pages);
}

bool TReportLib::writePreview(TReportJob &j, const TPageList &pages)
{
    const QString pdfPath = PreviewPdfPath(j.projectFile, j.previewDir);
    const QString pagesPath = PreviewPagesPath(j.projectFile, j.previewDir);
    j.setBoxText(QStringLiteral("Vorschau wird geschrieben..."));
    if (j.box)
        QCoreApplication::processEvents();
    QString error;
    // mkpath() also succeeds when the directory is already there.
    if (!QDir().mkpath(j.previewDir)) {
        error = QStringLiteral("Das Vorschauverzeichnis %1 lässt sich nicht anlegen.")
                    .arg(Quoted(QDir::toNativeSeparators(j.previewDir)));
    } else if (WritePdf(pages, pdfPath, &error)
               && ((j.printOptions.value(PrintOptionFlags) & PrintOptionPdfOnly) || pages.writeFile(pagesPath, &error))) {
        // Reached with the PDF written and the pages file either written too or waived by
        // PrintOptionPdfOnly.
        return true;
    }
    // Both go, whichever step failed: ShowPreview looks for the PDF alone and would otherwise open
    // the remains.
    QFile::remove(pdfPath);
    QFile::remove(pagesPath);
    ShowReportErrorMessage(j.window, error);
    return false;
}

qint16 TReportLib::playOntoPrinter(TReportJob &j, const TPageList &pages)
{
    QPrinter printer(QPrinter::HighResolution);
    // Without a name, QPrinter stays with the system's default printer.
    if (!j.printer.isEmpty())
        printer.setPrinterName(j.printer);
    printer.setOutputFormat(QPrinter::NativeFormat);
    // Puts the origin at the corner of the paper instead of the printable area. The pages carry
    // their own margins and would otherwise be shifted by the printer's.
    printer.setFullPage(true);
    printer.setPageLayout(pages.pageLayout());
    // The printer makes the copies; the pages are played once however many are wanted.
    printer.setCopyCount(j.copies);
    printer.setDuplex(j.duplex == TDuplex::LongSide    ? QPrinter::DuplexLongSide
                      : j.duplex == TDuplex::ShortSide ? QPrinter::DuplexShortSide
                                                       : QPrinter::DuplexNone);
    printer.setDocName(QFileInfo(j.projectFile).fileName());
    bool stopped = false;
    // An unusable printer is caught before any page is played. The scale is dots per millimetre:
    // 600 dpi / 25.4 is about 23.6, so 210 mm become about 4961 dots.
    const bool played = printer.isValid()
        && pages.playAll(printer, printer.resolution() / 25.4, [&j, &stopped](int page) {
               // Pages count from 0, the text from 1. It is set before the poll so that the same
               // round of events can paint it.
               j.setBoxText(QStringLiteral("Seite %1 wird gedruckt...").arg(page + 1));
               stopped = !j.poll();
               return !stopped;
           });
    // Looked at before played, so that the user's abort is not reported as a printer that cannot
    // be used.
    if (stopped) {
        printer.abort();
        return ResultUserAborted;
    }
    if (!played) {
        ShowReportErrorMessage(j.window, QStringLiteral("Der Drucker %1 kann nicht verwendet werden.")
                                             .arg(Quoted(printer.printerName())));
        return ResultError;
    }
    return ResultOk;
}

qint16 TReportLib::AbandonPrint(qint16 job)
{
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    if (!j->running)
        return ResultNotPrinting;
    // Unlike EndPrint this writes nothing and deletes nothing, so an earlier preview remains.
    j->endRun();
    return ResultOk;
}

qint16 TReportLib::ShowPreview(qint16 job, const QString &projectFile, const QString &previewDir, QWidget *window)
{
    if (!jobFor(job))
        return ResultBadJob;
    const QString pdfPath = PreviewPdfPath(projectFile, previewDir);
    // The PDF alone decides. The pages file may be absent after PrintOptionPdfOnly, so its path is
    // passed on unchecked.
    if (!QFileInfo::exists(pdfPath)) {
        ShowNotice(window, QStringLiteral("Für %1 liegt keine Vorschau vor.").arg(Quoted(QFileInfo(projectFile).fileName())));
        return ResultError;
    }
    return ReportWindows().showPreview(window, pdfPath, PreviewPagesPath(projectFile, previewDir),
                                       QFileInfo(projectFile).fileName());
}

qint16 TReportLib::DeletePreview(qint16 job, const QString &projectFile, const QString &previewDir)
{
    if (!jobFor(job))
        return ResultBadJob;
    // A file that is not there counts as deleted. If the PDF cannot be removed, the loop ends
    // before it touches the pages file.
    for (const QString &path : {PreviewPdfPath(projectFile, previewDir), PreviewPagesPath(projectFile, previewDir)}) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return ResultError;
    }
    return ResultOk;
}

qint16 TReportLib::GetDialogStyle(qint16 job)
{
    Q_UNUSED(job);
    // The bits pass unchanged, so a style with the top bit set comes out negative: 0xFFFF reads as
    // -1. SetDialogStyle turns it back.
    return static_cast<qint16>(g_dialogStyle);
}

qint16 TReportLib::SetDialogStyle(qint16 job, qint16 style)
{
    Q_UNUSED(job);
    g_dialogStyle = static_cast<quint16>(style);
    return ResultOk;
}

qint16 TReportLib::SetJobOption(qint16 job, qint16 option, qint32 value)
{
    TReportJob *j = jobFor(job);
    if (!j)
        return ResultBadJob;
    j->options.insert(option, value);
    return ResultOk;
}

QWidget *TReportLib::ProgressBox(qint16 job) const
{
    // Null before the first poll(), in runs without a box and after the end. The pointer must not
    // be kept beyond the run.
    TReportJob *j = jobFor(job);
    return j && j->box ? j->box->window() : nullptr;
}

QString TReportLib::PreviewPdfPath(const QString &projectFile, const QString &previewDir)
{
    // The project's extension stays in the name: "liste.lst" gives "liste.lst.vorschau.pdf", so
    // projects that differ only in extension keep separate previews.
    return QDir(previewDir).filePath(QFileInfo(projectFile).fileName() + QStringLiteral(".vorschau.pdf"));
}

QString TReportLib::PreviewPagesPath(const QString &projectFile, const QString &previewDir)
{
    // Built like the PDF's name, so that writing, showing and deleting find the pair from the same
    // two arguments.
    return QDir(previewDir).filePath(QFileInfo(projectFile).fileName() + QStringLiteral(".vorschau.seiten"));
}
