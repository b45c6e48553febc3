// SPDX-License-Identifier: GPL-3.0-or-later
// The report library's German dialogs: the print options, the progress box
// of a run, the printer and page setup. They are modal QDialogs with object
// names a test can find: the print options "druckoptionen" (combo box
// "drucker", spin box "exemplare"), the printer setup "druckereinrichtung"
// (combo boxes "drucker", "papier", "duplex", radio buttons "hochformat" /
// "querformat"), each with the buttons "ok" and "abbrechen"; without any
// printer both show the label "keindrucker", and the print options offer
// "vorschau" and "alspdf" in place of "ok"; the progress box "fortschritt"
// with "abbrechen".
#pragma once

#include "reportlib/listproject.h"
#include "reportlib/printers.h"
#include "reportlib/reportwindows.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QComboBox;
class QSpinBox;
class QDoubleSpinBox;
class QRadioButton;

namespace reportlib {

// Asks where a PDF goes, starting at the home directory's fileName; the
// path ends in ".pdf". Empty when the user cancelled.
QString AskPdfFile(QWidget *parent, const QString &fileName);

// Target printer and copies. In preview mode the printer only chooses the
// page layout and the copies are not offered. Without any printer a run for
// the printer can go to the preview or into a PDF file instead.
class TPrintOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TPrintOptionsDialog(QWidget *parent, const QString &caption, const QString &printer, int copies, bool preview,
                        bool offerPrinter);
    QString printer() const;
    int copies() const;
    // What the user chose (after an accepted exec()).
    TPrintOptionsChoice choice() const;
    // Asks where the PDF goes; the seam tests answer (empty: cancelled).
    static void SetPdfFileQuestion(std::function<QString(QWidget *parent)> question);

private:
    void choosePdfFile();

    QComboBox *m_printer = nullptr;
    QSpinBox *m_copies = nullptr;
    bool m_preview = false;
    TPrintOptionsChoice::TTarget m_target = TPrintOptionsChoice::Printer;
    QString m_pdfFile;
};

// The box shown while a run lays out its pages: the box title, the progress
// text and "Abbrechen".
class TProgressBox : public QDialog {
    Q_OBJECT
public:
    TProgressBox(QWidget *parent, const QString &title);
    void setText(const QString &text);
    bool aborted() const { return m_aborted; }

private:
    QLabel *m_text = nullptr;
    bool m_aborted = false;
};

// Printer, paper, orientation, margins, paper source, duplex and copies of
// a project.
class TPrinterSetupDialog : public QDialog {
    Q_OBJECT
public:
    TPrinterSetupDialog(QWidget *parent, const TListProject &project, const QString &printer);
    // The project with the choice applied.
    TListProject result() const;

private:
    void fillPapers();

    TListProject m_project;
    QComboBox *m_printer = nullptr;
    QComboBox *m_paper = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QComboBox *m_source = nullptr;
    QComboBox *m_duplex = nullptr;
    QSpinBox *m_copies = nullptr;
};

} // namespace reportlib
