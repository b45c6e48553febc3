// SPDX-License-Identifier: GPL-3.0-or-later
// The report library's windows: the progress box and its abort, the print
// options and their cancel, the preview window, the printer setup, a printer
// that is gone, and printing to a private CUPS queue.
#include "reportlib/listproject.h"
#include "reportlib/pagelist.h"
#include "reportlib/reportlib.h"
#include "reportui/previewwindow.h"
#include "reportui/reportwindows.h"
#include "ui/errorreport.h"

#include "support/files.h"
#include "support/germandates.h"
#include "support/privatecups.h"
#include "support/reportwalk.h"
#include "support/windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPdfDocument>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace reportlib;
using namespace testsupport;

namespace {

// The name goes to the private scheduler at the start and comes back in the printer comparisons.
// vanishedPrinterFallsBackToDefault also spells it out inside the expected notice, so a new name
// has to go in there too.
const QString Queue = QStringLiteral("talvero");

// Runs work in the next modal dialog once it is shown and active; kept
// until the call that shows the dialog returns.
[[nodiscard]] testsupport::WhenActive WhenModal(std::function<void(QWidget *)> work,
                                                testsupport::Where at = testsupport::Where::current())
{
    // The finder takes whichever modal widget is active, whatever its kind, so the work has to
    // check the title or type itself where that matters.
    return testsupport::WhenActive([] { return QApplication::activeModalWidget(); }, std::move(work),
                                   QStringLiteral("modal dialog"), at);
}

// Presses the push button with this object name. When there is none, QVERIFY2 records the failure
// but returns only from here; the caller goes on after the call.
void Click(QWidget *dialog, const char *name)
{
    auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    button->click();
}

} // namespace

// The tests share one scheduler and one set of hooks for the whole run, while the form and the
// library object are made anew for each test. The hooks write into m_errors and m_notices, which
// the tests then count.
class TestReportUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls init() before each test function and cleanup() after it, also when the test
    // failed, so no test sees the library object of another.
    void init();
    void cleanup();


    void abortInProgressBox();
    void cancelInPrintOptionsThenStartAgain();
    void previewWindowSearchAndDelete();
    void setupPrinterStoresOnePageLayout();
    void vanishedPrinterFallsBackToDefault();
    void printToPrivateCupsQueue();

private:
    QTemporaryDir m_dir;
    testsupport::PrivateCups m_cups;
    // Empty once the private scheduler runs. If it holds a reason, the two tests that need a
    // printer skip with that text, and the others run all the same.
    QString m_cupsProblem;
    QStringList m_errors, m_notices;
    // Declared before m_lib, so that even without cleanup() the library object is destroyed before
    // the form it was given.
    std::unique_ptr<QWidget> m_form;
    std::unique_ptr<TReportLib> m_lib;
};

void TestReportUi::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SetRegionalSettings(testsupport::german());
    testsupport::fixClock();
    // Before the first printer query of the process.
    m_cupsProblem = testsupport::PrivateCups::unavailableReason();
    // The start is tried only where nothing speaks against it. A machine without what the
    // scheduler needs merely loses the printer tests, but a scheduler that should start and does
    // not fails initTestCase, and then Qt Test runs no test function at all.
    if (m_cupsProblem.isEmpty() && !m_cups.start(Queue, &m_cupsProblem))
        QFAIL(qPrintable(QStringLiteral("private CUPS scheduler: ") + m_cupsProblem));
    InstallReportWindows();
    // Both hooks capture this and are set on the library, not on m_lib, so they stay in force from
    // test to test until cleanupTestCase takes them out.
    SetErrorHook([this](QWidget *, const QString &message) { m_errors.append(message); });
    TReportLib::SetNoticeHook([this](QWidget *, const QString &text) { m_notices.append(text); });
}

void TestReportUi::cleanupTestCase()
{
    // The hooks hold a pointer to this test object and must be gone before it is.
    SetErrorHook({});
    TReportLib::SetNoticeHook({});
    SetReportWindows({});
    m_cups.stop();
}

void TestReportUi::init()
{
    // Tests expect exact counts, such as one notice, so whatever an earlier test collected has to
    // go first.
    m_errors.clear();
    m_notices.clear();
    // Called on the class and not on an object: a new m_lib is not relied on to forget the fields
    // an earlier test defined.
    TReportLib::ClearDefinedFields();
    m_form = std::make_unique<QWidget>();
    // The form has to exist by now, since ListLib gets its bare pointer.
    m_lib = ListLib(m_form.get());
}

void TestReportUi::cleanup()
{
    // Reverse order of init(): the library object goes while the form it was given still exists.
    m_lib.reset();
    m_form.reset();
}

void TestReportUi::abortInProgressBox()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("grid.lst"));
    QVERIFY(SaveListProject(GridProject(20), project));
    // An earlier preview that an aborted run must not leave to be shown.
    testsupport::writeFile(TReportLib::PreviewPdfPath(project, dir.path()), "alt");
    const qint16 job = m_lib->hJob();
    // The last callback gets the number of records sent so far. At 5 it presses the box's cancel
    // button in the middle of the run, and the next record, the sixth of 40, is the one that comes
    // back as ResultUserAborted.
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPreview, Records(40), BoxProgress, {}, [&](int sent) {
        if (sent == 5) {
            QWidget *box = m_lib->ProgressBox(job);
            QVERIFY(box && box->isVisible());
            QCOMPARE(box->windowTitle(), QStringLiteral("Druckausgabe"));
            Click(box, "abbrechen");
        }
    });
    QCOMPARE(w.last, ResultUserAborted);
    QCOMPARE(w.sent, 6);  // the refused record is counted, then the walk ends
    // Any negative result will do here; the exact code is checked on the record, in w.last.
    QVERIFY(w.end < 0);
    QVERIFY(!m_lib->ProgressBox(job));
    // The old file with "alt" in it counts too: the abort has to remove it, not just refrain from
    // writing a new one.
    QVERIFY(!QFileInfo::exists(TReportLib::PreviewPdfPath(project, dir.path())));
    QVERIFY(!QFileInfo::exists(TReportLib::PreviewPagesPath(project, dir.path())));
    // The job goes on working.
    QCOMPARE(RunList(*m_lib, project, dir.path(), PrintToPreview, Records(2)).end, ResultOk);
}

void TestReportUi::cancelInPrintOptionsThenStartAgain()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("SCHECK.lst"));
    const qint16 job = m_lib->hJob();
    // Handed to RunList as the step that shows the print options. The answer is a named local
    // because it has to outlive the ShowPrintOptions call in the return statement.
    const auto cancel = [&] {
        const auto answer = WhenModal([](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Drucken"));
            Click(dialog, "abbrechen");
        });
        return m_lib->ShowPrintOptions(job, nullptr, QStringLiteral("Drucken"));
    };
    const Walk cancelled = RunList(*m_lib, project, dir.path(), PrintToPreview, Records(3), 0, cancel);
    QCOMPARE(cancelled.options, ResultCancelled);
    // Cancelling ends the print job's run, so a record sent afterwards is refused instead of being
    // printed.
    QCOMPARE(m_lib->PrintRecord(job), ResultNotPrinting);
    QVERIFY(!QFileInfo::exists(TReportLib::PreviewPdfPath(project, dir.path())));

    const auto ok = [&] {
        const auto answer = WhenModal([](QWidget *dialog) { Click(dialog, "ok"); });
        return m_lib->ShowPrintOptions(job, nullptr, QStringLiteral("Drucken"));
    };
    // The same job number is used again, which shows that a cancelled run leaves nothing behind
    // that blocks the next one.
    const Walk again = RunList(*m_lib, project, dir.path(), PrintToPreview, Records(3), 0, ok);
    QCOMPARE(again.options, ResultOk);
    QCOMPARE(again.end, ResultOk);
    QVERIFY(PdfText(TReportLib::PreviewPdfPath(project, dir.path())).contains(QStringLiteral("Eintrag 3")));
}

void TestReportUi::previewWindowSearchAndDelete()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("grid.lst"));
    TListProject grid = GridProject(20);
    // Lets the long text of the last record break over several lines, which the search across
    // lines below depends on.
    grid.columns[1].wrap = true;
    QVERIFY(SaveListProject(grid, project));
    QList<Record> list = Records(20);
    list[19].text = QStringLiteral("Ein langer Text über drei Zeilen der Spalte");
    QCOMPARE(RunList(*m_lib, project, dir.path(), PrintToPreview, list).end, ResultOk);
    // A file whose name merely resembles a preview file. DeletePreview must leave it alone, as the
    // directory listing at the end checks.
    testsupport::writeFile(dir.filePath(QStringLiteral("grid.lst.pdf")), "nicht unsere");

    // Set only inside the window's callback, so a ShowPreview that returns ResultOk without
    // showing a preview window still fails the test.
    bool seen = false;
    const auto answer = WhenModal([&](QWidget *window) {
        auto *preview = qobject_cast<TPreviewWindow *>(window);
        QVERIFY(preview);
        seen = true;
        QCOMPARE(preview->pageCount(), 4);
        QCOMPARE(preview->thumbnails()->count(), 4);
        // "Eintrag 1" is in Eintrag 1 and 10 to 19; the hit on page 3 jumps there.
        QCOMPARE(preview->search(QStringLiteral("eintrag 1")), 11);
        // Rows count from 0: row 0 is Eintrag 1, row 1 is Eintrag 10, so row 7 is Eintrag 16.
        // Pages count from 0 as well, which makes page 3 the value 2 in the next line.
        preview->hits()->setCurrentRow(7);  // Eintrag 16: the 13th..18th lines are on page 3
        QCOMPARE(preview->currentPage(), 2);
        QCOMPARE(preview->search(QStringLiteral("nirgends")), 0);
        // A wrapped text is found across its lines.
        QCOMPARE(preview->search(QStringLiteral("langer Text über")), 1);
        // The hit shows the page counted from 1 and the wrapped text joined into one line. "Seite
        // 4" is the page that goToPage(3) opens.
        QCOMPARE(preview->hits()->item(0)->text(), QStringLiteral("Seite 4: Ein langer Text über drei Zeilen der Spalte"));
        preview->goToPage(3);
        QCOMPARE(preview->currentPage(), 3);
        const QString copy = dir.filePath(QStringLiteral("kopie.pdf"));
        QVERIFY(preview->saveAs(copy));
        QVERIFY(PdfText(copy).contains(QStringLiteral("Eintrag 19")));
        // Closes the window so that the ShowPreview call below can return.
        preview->accept();
    });
    QCOMPARE(m_lib->ShowPreview(m_lib->hJob(), project, dir.path(), nullptr), ResultOk);
    QVERIFY(seen);

    QCOMPARE(m_lib->DeletePreview(m_lib->hJob(), project, dir.path()), ResultOk);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    // An exact comparison: the project, the foreign PDF and the saved copy stay, and anything else
    // left over from the preview would show up here.
    QCOMPARE(left, (QStringList{QStringLiteral("grid.lst"), QStringLiteral("grid.lst.pdf"), QStringLiteral("kopie.pdf")}));
    // Without preview files there is a notice and no window.
    QCOMPARE(m_lib->ShowPreview(m_lib->hJob(), project, dir.path(), nullptr), ResultError);
    // One notice for the whole test, so the earlier ShowPreview, which did find its files, gave
    // none.
    QCOMPARE(m_notices.size(), 1);
}

void TestReportUi::setupPrinterStoresOnePageLayout()
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("SCHECK.lst"));
    // No project file exists yet. The fields of one record are defined so that the setup has
    // something to build a default layout from.
    Define(*m_lib, Records(1).front());
    const auto answer = WhenModal([](QWidget *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Druckereinrichtung"));
        auto *paper = dialog->findChild<QComboBox *>(QStringLiteral("papier"));
        QVERIFY(paper);
        // Looks up the entry's data, not its visible caption; findData gives -1 when there is no
        // A5.
        const int a5 = paper->findData(QStringLiteral("A5"));
        QVERIFY(a5 >= 0);
        paper->setCurrentIndex(a5);
        dialog->findChild<QRadioButton *>(QStringLiteral("querformat"))->setChecked(true);
        Click(dialog, "ok");
    });
    QCOMPARE(m_lib->SetupPrinter(m_lib->hJob(), nullptr, ProjectList, project), ResultOk);
    const TLoadResult saved = LoadListProject(project);
    QCOMPARE(saved.status, TLoadStatus::Loaded);
    QCOMPARE(saved.project.page.paper, QStringLiteral("A5"));
    QCOMPARE(saved.project.page.orientation, TOrientation::Landscape);
    QCOMPARE(saved.project.columns.size(), 3);  // the default layout of the fields, now kept

    // The preview pages come out A5 landscape: 595 x 420 points.
    QCOMPARE(RunList(*m_lib, project, dir.path(), PrintToPreview, Records(2)).end, ResultOk);
    QPdfDocument doc;
    QCOMPARE(doc.load(TReportLib::PreviewPdfPath(project, dir.path())), QPdfDocument::Error::None);
    const QSizeF size = doc.pagePointSize(0);
    // A5 lies on its side here: 210 mm / 25.4 * 72 = 595.3 points wide and 148 mm / 25.4 * 72 =
    // 419.5 high. The margin of 1.5 points allows for rounding.
    QVERIFY2(qAbs(size.width() - 595.3) < 1.5 && qAbs(size.height() - 419.5) < 1.5,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

void TestReportUi::vanishedPrinterFallsBackToDefault()
{
    if (!m_cupsProblem.isEmpty())
        QSKIP(qPrintable(m_cupsProblem));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("SCHECK.lst"));
    TListProject p = TListProject::DefaultFor({QStringLiteral("Nr"), QStringLiteral("Text"), QStringLiteral("Betrag")});
    // A printer name that the private scheduler does not have, stored in the project as if it had
    // been chosen there once.
    p.printer.printerName = QStringLiteral("Längst verschrottet");
    QVERIFY(SaveListProject(p, project));
    QString chosen;
    const qint16 job = m_lib->hJob();
    QVERIFY(SaveListProject(p, project));
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPrinter, {}, 0, [&] {
        const auto answer = WhenModal([&](QWidget *dialog) {
            // Read before the click, while the dialog is open; the comparison waits until the run
            // is over.
            chosen = dialog->findChild<QComboBox *>(QStringLiteral("drucker"))->currentData().toString();
            Click(dialog, "abbrechen");
        });
        return m_lib->ShowPrintOptions(job, nullptr, QStringLiteral("Drucken"));
    });
    QCOMPARE(w.options, ResultCancelled);
    QCOMPARE(chosen, Queue);
    QCOMPARE(m_notices.size(), 1);
    // The notice has to name the missing printer and, checked below, the one used in its place.
    QVERIFY2(m_notices.front().contains(QStringLiteral("„Längst verschrottet“ ist nicht mehr vorhanden")),
             qPrintable(m_notices.front()));
    QVERIFY(m_notices.front().contains(QStringLiteral("„talvero“")));
}

void TestReportUi::printToPrivateCupsQueue()
{
    if (!m_cupsProblem.isEmpty())
        QSKIP(qPrintable(m_cupsProblem));
    QVERIFY(QPrinterInfo::availablePrinterNames().contains(Queue));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("SCHECK.lst"));
    // Clears away the output of an earlier job, so that the checks below can only read what this
    // run printed.
    QFile::remove(m_cups.output());
    const qint16 job = m_lib->hJob();
    const Walk w = RunList(*m_lib, project, dir.path(), PrintToPrinter, Records(60), BoxProgress, [&] {
        const auto answer = WhenModal([](QWidget *dialog) {
            auto *printer = dialog->findChild<QComboBox *>(QStringLiteral("drucker"));
            // The queue must already be selected when the dialog opens; the test does not choose
            // it.
            QCOMPARE(printer->currentData().toString(), Queue);
            Click(dialog, "ok");
        });
        return m_lib->ShowPrintOptions(job, nullptr, QStringLiteral("Drucken"));
    });
    QCOMPARE(w.end, ResultOk);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QString why;
    // The run ends before the scheduler is done with the job, so the output file may be read only
    // after this wait.
    QVERIFY2(m_cups.waitForJob(20000, &why), qPrintable(why));
    // The queue's file is what the printer got: the pages as text, in order.
    QProcess text;
    // The final "-" sends the text to standard output. Without pdftotext on the machine
    // waitForFinished returns false, and the test fails rather than skips.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_cups.output(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(10000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // The footer of page 1 has to come after Eintrag 2 and before Eintrag 59, which shows that the
    // pages left in the right order.
    VerifyInOrder(printed, {QStringLiteral("Nr"), QStringLiteral("Eintrag 1"), QStringLiteral("Eintrag 2"),
                            QStringLiteral("Seite 1 von 2"), QStringLiteral("Eintrag 59"),
                            QStringLiteral("Eintrag 60"), QStringLiteral("Seite 2 von 2")});
    // An amount with a decimal comma, in keeping with the German settings from initTestCase.
    QVERIFY(printed.contains(QStringLiteral("60,5")));
    QPdfDocument out;
    QCOMPARE(out.load(m_cups.output()), QPdfDocument::Error::None);
    QCOMPARE(out.pageCount(), 2);
    const QSizeF a4 = out.pagePointSize(0);  // the project's A4, not scaled to anything else
    // A4 upright: 210 mm gives 595.3 points and 297 mm gives 841.9.
    QVERIFY2(qAbs(a4.width() - 595.3) < 1.5 && qAbs(a4.height() - 841.9) < 1.5,
             qPrintable(QStringLiteral("%1 x %2").arg(a4.width()).arg(a4.height())));

    // The preview's "Drucken..." plays the recorded pages onto the queue.
    QCOMPARE(RunList(*m_lib, project, dir.path(), PrintToPreview, Records(3)).end, ResultOk);
    // Built directly and never shown, so no modal answer is needed; it reads the two files that
    // the run above left behind.
    TPreviewWindow preview(nullptr, TReportLib::PreviewPdfPath(project, dir.path()),
                           TReportLib::PreviewPagesPath(project, dir.path()), QStringLiteral("SCHECK.lst"));
    QVERIFY(preview.isLoaded());
    // The first job's file also contains Eintrag 1 and Eintrag 3, so it must not be there when the
    // second printout is read.
    QFile::remove(m_cups.output());
    QVERIFY2(preview.printTo(Queue, 1, &why), qPrintable(why));
    QVERIFY2(m_cups.waitForJob(20000, &why), qPrintable(why));
    // The process object can be started again because its first run has finished.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_cups.output(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(10000));
    VerifyInOrder(QString::fromUtf8(text.readAllStandardOutput()),
                  {QStringLiteral("Eintrag 1"), QStringLiteral("Eintrag 3"), QStringLiteral("Seite 1 von 1")});
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestReportUi)
#include "tst_reportui.moc"
