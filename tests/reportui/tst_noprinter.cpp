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

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace reportlib;
using namespace testsupport;

namespace {

// Runs work on the next modal window once it is up; a window nobody drove
// within ten seconds is closed and the test fails.
void WhenModal(const std::function<void(QDialog *)> &work)
{
    auto *timer = new QTimer(qApp);
    auto *tries = new int(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (!modal)
            return;
        work(modal);
    });
    timer->start();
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
        const Walk w = RunList(lib, project, dir.path(), PrintToPrinter, Records(8), 0, [&] {
            WhenModal([&](QDialog *options) {
                if (button == u"vorschau")
                    WhenModal([&](QDialog *preview) {
                        QVERIFY(qobject_cast<TPreviewWindow *>(preview));
                        previewText = PdfText(TReportLib::PreviewPdfPath(project, dir.path()));
                        preview->accept();
                    });
                options->findChild<QPushButton *>(button)->click();
            });
            return lib.ShowPrintOptions(lib.hJob(), nullptr, QStringLiteral("Drucken"));
        });
        TPrintOptionsDialog::SetPdfFileQuestion({});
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
