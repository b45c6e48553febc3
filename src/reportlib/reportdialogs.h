// SPDX-License-Identifier: GPL-3.0-or-later
// The report library's own German dialogs: the print options, the progress
// box of a run, the printer and page setup; and the printers as the system
// knows them.
#pragma once

#include "reportlib/listproject.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QComboBox;
class QSpinBox;
class QDoubleSpinBox;
class QRadioButton;

namespace reportlib {

// The printer to use for wanted: wanted itself while the system has it,
// else the default printer, with a German notice over parent when notify
// is set and wanted named a printer that is gone. Empty when the system has
// no printer at all.
QString ResolvePrinter(const QString &wanted, QWidget *parent, bool notify);

// Shows the library's notice (the notice hook of TReportLib, else a message
// box).
void ShowNotice(QWidget *parent, const QString &text);

// Target printer and copies. In preview mode the printer only chooses the
// page layout and the copies are not offered.
class TPrintOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TPrintOptionsDialog(QWidget *parent, const QString &caption, const QString &printer, int copies, bool preview,
                        bool offerPrinter);
    QString printer() const;
    int copies() const;

private:
    QComboBox *m_printer = nullptr;
    QSpinBox *m_copies = nullptr;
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
