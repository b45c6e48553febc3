// SPDX-License-Identifier: GPL-3.0-or-later
// The report library's windows on a machine with no printer at all: the
// print options and the printer setup say the same, and a run for the
// printer goes to the preview or into a PDF file instead.
#include "reportlib/printers.h"
#include "reportlib/reportlib.h"
#include "reportui/previewwindow.h"
#include "reportui/reportdialogs.h"
#include "reportui/reportwindows.h"

#include "support/germandates.h"
#include "support/reportwalk.h"
#include "support/windows.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using namespace reportlib;
using namespace testsupport;

namespace {

// The modal dialog on top unless it is skip.
testsupport::WindowFinder ModalDialogBut(QWidget *skip)
{
    const QPointer<QWidget> skipped(skip);
    return [skipped]() -> QWidget * {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        return modal && modal != skipped ? modal : nullptr;
    };
}

// Runs work on the next modal dialog once it is shown and active; kept
// until the call that shows the dialog returns.
[[nodiscard]] testsupport::WhenActive WhenModal(std::function<void(QDialog *)> work,
                                                testsupport::Where at = testsupport::Where::current())
{
    return testsupport::WhenActive(
        ModalDialogBut(nullptr), [work = std::move(work)](QWidget *window) { work(static_cast<QDialog *>(window)); },
        QStringLiteral("modal dialog"), at);
}

} // namespace

class TestNoPrinter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A scheduler that is not there: whatever this machine has, the
        // process sees no printer.
        QVERIFY(m_dir.isValid());
        qputenv("CUPS_SERVER", QFile::encodeName(m_dir.filePath(QStringLiteral("kein-cups.sock"))));
        QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty());
        SetRegionalSettings(german());
        InstallReportWindows();
    }
    void cleanupTestCase() { SetReportWindows({}); }

    void bothDialogsSayTheSame()
    {
        TPrintOptionsDialog options(nullptr, QStringLiteral("Drucken"), QString(), 1, false, true);
        TListProject project;
        TPrinterSetupDialog setup(nullptr, project, QString());
        for (QDialog *dialog : {static_cast<QDialog *>(&options), static_cast<QDialog *>(&setup)}) {
            auto *none = dialog->findChild<QLabel *>(QStringLiteral("keindrucker"));
            QVERIFY2(none, qPrintable(dialog->objectName()));
            QCOMPARE(none->text(), NoPrinterText() + u'\n' + NoPrinterOffer());
            auto *printer = dialog->findChild<QComboBox *>(QStringLiteral("drucker"));
            QVERIFY(!printer->isEnabled());
            QCOMPARE(printer->findText(QStringLiteral("Standarddrucker")), -1);
        }
        // The print options offer what works in place of "OK".
        QVERIFY(options.findChild<QPushButton *>(QStringLiteral("vorschau")));
        QVERIFY(options.findChild<QPushButton *>(QStringLiteral("alspdf")));
        QVERIFY(!options.findChild<QPushButton *>(QStringLiteral("ok"))->isEnabled());
        // The setup still keeps paper and margins: they hold for preview and PDF.
        QVERIFY(setup.findChild<QPushButton *>(QStringLiteral("ok"))->isEnabled());
    }

    // A run for the printer that the print options send elsewhere.
    void printerRunGoesElsewhere_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("into a PDF file") << "alspdf";
        QTest::newRow("to the preview") << "vorschau";
    }
    void printerRunGoesElsewhere()
    {
        QFETCH(QString, button);
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("grid.lst"));
        QVERIFY(SaveListProject(GridProject(20), project));
        const QString pdf = dir.filePath(QStringLiteral("Liste.pdf"));
        TPrintOptionsDialog::SetPdfFileQuestion([&pdf](QWidget *) { return pdf; });
        TReportLib lib(nullptr);
        lib.SupportPageBreak = TReportLib::Yes;
        lib.Loaded();
        QString previewText;
        // The preview comes up at the end of the run, after the print options
        // have closed: its answer is kept until the run returns.
        std::optional<testsupport::WhenActive> previewAnswer;
        const Walk w = RunList(lib, project, dir.path(), PrintToPrinter, Records(8), 0, [&] {
            const auto optionsAnswer = WhenModal([&](QDialog *options) {
                if (button == u"vorschau")
                    previewAnswer.emplace(
                        ModalDialogBut(options),
                        [&](QWidget *window) {
                            auto *preview = qobject_cast<TPreviewWindow *>(window);
                            QVERIFY(preview);
                            previewText = PdfText(TReportLib::PreviewPdfPath(project, dir.path()));
                            preview->accept();
                        },
                        QStringLiteral("the preview window"), testsupport::Where::current());
                options->findChild<QPushButton *>(button)->click();
            });
            return lib.ShowPrintOptions(lib.hJob(), nullptr, QStringLiteral("Drucken"));
        });
        TPrintOptionsDialog::SetPdfFileQuestion({});
        if (previewAnswer && !previewAnswer->ran())
            return;
        QCOMPARE(w.options, ResultOk);
        QCOMPARE(w.end, ResultOk);
        if (button == u"alspdf") {
            VerifyInOrder(PdfText(pdf), {QStringLiteral("Eintrag 1"), QStringLiteral("Seite 1 von 2"),
                                         QStringLiteral("Eintrag 8"), QStringLiteral("Seite 2 von 2")});
        } else {
            VerifyInOrder(previewText, {QStringLiteral("Eintrag 1"), QStringLiteral("Eintrag 8")});
            // The library showed it, so the library removed it.
            QVERIFY(!QFileInfo::exists(TReportLib::PreviewPdfPath(project, dir.path())));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestNoPrinter)
#include "tst_noprinter.moc"
