// SPDX-License-Identifier: GPL-3.0-or-later
// The report library's component: report jobs, the field definitions they
// share, and a print run of a list project onto a printer or into a preview
// PDF. It knows nothing of what it prints, and it draws no window itself: its
// German dialogs (print options, progress box, printer setup, preview) come
// through the windows a program installs (reportlib/reportwindows.h; the
// program's are reportui's), and without them it runs headless.
//
// One component per form. It opens its job when created (language code 0,
// then 1 to 8, the first that gives a handle of 0 or more) and closes it when
// destroyed. Every operation takes the job handle first and answers with a
// signed 16-bit result; the names and arguments are the library's protocol
// and stay as they are.
//
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QWidget;

namespace reportlib {
class TPageList;

// Arguments of the protocol.
constexpr qint16 ProjectList = 2;              // project type: a list project
constexpr qint16 PrintToPrinter = 256;         // StartPrint print mode
constexpr qint16 PrintToPreview = 512;
constexpr qint16 BoxProgress = 1;              // StartPrint box kind: progress box with "Abbrechen"
constexpr qint32 FieldText = 0x10000000;       // DefineField type: a field of the record
// DefineField type of a text the whole run shares (a title's name): printed
// where an expression names it, but no column of the default layout.
constexpr qint32 FieldVariable = 0x20000000;

// Results. 0 is success everywhere.
constexpr qint16 ResultOk = 0;
constexpr qint16 ResultError = -1;             // any failure the library has reported itself
constexpr qint16 ResultBadJob = -2;            // no such job on this component
constexpr qint16 ResultNotPrinting = -3;       // no print run is in progress on the job
constexpr qint16 ResultCancelled = -4;         // a dialog was left with "Abbrechen"
constexpr qint16 ResultUserAborted = -99;      // "Abbrechen" in the progress box
constexpr qint16 ResultLineDoesNotFit = -998;  // PrintRecord: send again after PrintPage

// Job options (SetJobOption).
constexpr qint16 JobOptionNewExpressions = 0;
constexpr qint16 JobOptionOnlyOneTable = 1;
// 1: PrintRecord answers -998 for a line that does not fit and leaves the
// page break to the caller; 0 (the default): the library breaks the page
// itself and prints the line on the next page.
constexpr qint16 JobOptionSupportPageBreak = 10;

// Print options (SetPrintOption). Option 0 holds flags; bit 0x8000 lets
// ShowPrintOptions offer the choice of the target printer.
constexpr qint16 PrintOptionFlags = 0;
constexpr quint16 PrintOptionOfferPrinter = 0x8000;
// Bit 0x0001: a preview run writes its PDF alone, not the recorded pages
// beside it (for a caller that opens no preview window).
constexpr quint16 PrintOptionPdfOnly = 0x0001;

// The library-wide dialog style word (GetDialogStyle / SetDialogStyle): bit
// 0x8000 asks for 3D texts, the low byte is the dialog mode.
constexpr quint16 DialogStyle3DText = 0x8000;
constexpr quint16 DialogStyleModeMask = 0x00FF;

} // namespace reportlib

// One defined field: name, contents text, type. Definitions are library-wide:
// every job prints what any component defined last under that name.
struct TReportField {
    QString name;
    QString contents;
    qint32 type = reportlib::FieldText;
};

class TReportJob;

class TReportLib : public QObject {
    Q_OBJECT

public:
    // The set-up properties of the component, applied by Loaded() (the form
    // calls it once its components are created).
    enum TDialog3DText { Texts_Flat, Texts_3D };
    enum TDialogMode { Mode_0, Mode_1, Mode_2, Mode_3 };
    enum TNewExpressions { Disable, Enable };
    enum TSupportPageBreak { No, Yes };

    // Opens the component's job. When no language code gives one, the
    // report error hook runs (by default the message "Can't find the report
    // library's default language file." captioned "Report Error", then the
    // application quits) and hJob() stays negative.
    explicit TReportLib(QWidget *form);
    ~TReportLib() override;  // closes the job

    qint16 hJob() const { return m_hJob; }

    TDialog3DText Dialog3DText = Texts_Flat;
    TDialogMode DialogMode = Mode_0;
    TNewExpressions NewExpressions = Disable;
    bool OnlyOneTable = false;
    TSupportPageBreak SupportPageBreak = No;
    // Dialog3DText sets bit 0x8000 and DialogMode the low byte of the dialog
    // style word; NewExpressions, OnlyOneTable and SupportPageBreak set job
    // options 0, 1 and 10 of hJob to 0 or 1.
    void Loaded();

    // --- the protocol ---------------------------------------------------

    // A new job on this component: a handle of 0 or more, negative when the
    // language code is unknown (valid codes are 0 to 8) or the open hook
    // refuses it.
    qint16 OpenJob(qint16 language);
    void CloseJob(qint16 job);

    qint16 DefineField(qint16 job, const QString &name, const QString &contents, qint32 type,
                       const QString &reserved);
    // Opens the layout designer through the designer hook (below); without
    // one, a German notice that the designer is not available.
    qint16 DesignLayout(qint16 job, QWidget *window, const QString &title, qint16 projectType,
                        const QString &projectFile);
    // The German printer and page setup dialog; the choice is stored in the
    // project as one page layout. A damaged project gives its message and
    // stays untouched.
    qint16 SetupPrinter(qint16 job, QWidget *window, qint16 projectType, const QString &projectFile);
    // Loads the project (a missing one gives the default layout: every
    // defined field as a column) and begins a run. 0 started; negative:
    // give up (the library has shown why).
    qint16 StartPrint(qint16 job, qint16 projectType, const QString &projectFile, qint16 printMode,
                      qint16 boxKind, QWidget *window, const QString &boxTitle);
    qint16 SetPreviewDir(qint16 job, const QString &previewDir);
    qint16 SetPrintOption(qint16 job, qint16 option, quint16 value);
    // The German print options dialog (target printer, copies). 0 go on;
    // ResultCancelled after "Abbrechen": the run is over, no EndPrint need
    // follow, and a later StartPrint works.
    qint16 ShowPrintOptions(qint16 job, QWidget *window, const QString &text);
    // Ends the current page (footer) and begins the next one (header).
    qint16 PrintPage(qint16 job);
    // Lays out one table line of the current field values. 0 printed;
    // ResultLineDoesNotFit changes nothing; ResultUserAborted after
    // "Abbrechen"; other negative results: an error, already shown.
    qint16 PrintRecord(qint16 job);
    qint16 SetProgressText(qint16 job, const QString &text, qint16 percent);
    // Ends the run: the summary, Pages() filled in, the pages played onto the
    // printer or written as the preview files. A printer run whose print
    // options chose the preview or a PDF file instead goes there (its preview
    // is shown and removed here, since its caller shows none). The progress
    // box closes, however the run ends.
    qint16 EndPrint(qint16 job, qint16 flags);
    // Not of the protocol: ends a run whose caller cannot finish its walk
    // (an error of its own), with no output; the progress box closes and the
    // job takes the next StartPrint.
    qint16 AbandonPrint(qint16 job);
    // The modal German preview window over the preview files of the project
    // in previewDir; returns when it closes.
    qint16 ShowPreview(qint16 job, const QString &projectFile, const QString &previewDir, QWidget *window);
    // Removes the project's preview files from previewDir and nothing else.
    qint16 DeletePreview(qint16 job, const QString &projectFile, const QString &previewDir);
    // The library-wide dialog style word (see reportlib::DialogStyle*).
    qint16 GetDialogStyle(qint16 job);
    qint16 SetDialogStyle(qint16 job, qint16 style);
    qint16 SetJobOption(qint16 job, qint16 option, qint32 value);

    // --- for the designer and the tests ---------------------------------

    // The fields defined so far, in the order of their first definition.
    static QList<TReportField> DefinedFields();
    static void ClearDefinedFields();

    // The designer: DesignLayout calls it with its own arguments. The
    // windows a program installs (reportlib/reportwindows.h) are the seam of
    // the other dialogs.
    using TDesignLayoutHook = std::function<qint16(TReportLib &lib, qint16 job, QWidget *window,
                                                   const QString &title, const QString &projectFile)>;
    static void SetDesignLayoutHook(TDesignLayoutHook hook);

    // Seam for OpenJob: when set, it answers every OpenJob in place of the
    // library (a negative answer: no job for that language code). Empty
    // restores the library.
    using TOpenJobHook = std::function<qint16(qint16 language)>;
    static void SetOpenJobHook(TOpenJobHook hook);

    // What happens when no language code gives a job. Empty restores the
    // default (the installed windows show "Report Error", then the
    // application quits).
    using TReportErrorHook = std::function<void(QWidget *form, const QString &caption, const QString &text)>;
    static void SetReportErrorHook(TReportErrorHook hook);

    // Where the library's notices go (a printer that is gone, no designer,
    // no preview). Empty restores the default: the installed windows.
    using TNoticeHook = std::function<void(QWidget *parent, const QString &text)>;
    static void SetNoticeHook(TNoticeHook hook);

    // The progress box of the job's run, while one is shown; its button
    // "Abbrechen" has the object name "abbrechen".
    QWidget *ProgressBox(qint16 job) const;

    // The names of the preview files a run writes for projectFile into
    // previewDir (the PDF and the recorded pages).
    static QString PreviewPdfPath(const QString &projectFile, const QString &previewDir);
    static QString PreviewPagesPath(const QString &projectFile, const QString &previewDir);

private:
    TReportJob *jobFor(qint16 job) const;
    bool writePreview(TReportJob &job, const reportlib::TPageList &pages);
    qint16 playOntoPrinter(TReportJob &job, const reportlib::TPageList &pages);

    QWidget *m_form = nullptr;
    qint16 m_hJob = -1;
    QList<std::shared_ptr<TReportJob>> m_jobs;  // index = handle; closed jobs leave a null
};
