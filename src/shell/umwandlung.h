// SPDX-License-Identifier: GPL-3.0-or-later
// The step every way of opening a checkbook takes before it binds: a
// checkbook whose tables are still in the old Paradox format is offered for
// conversion, and after it the report is shown.
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// The report of a conversion, modal, with one button "&OK".
class TUmwandlungsbericht : public QDialog {
    Q_OBJECT
public:
    explicit TUmwandlungsbericht(const QString &report, QWidget *parent = nullptr);

    QPlainTextEdit *Bericht = nullptr;
};

// When directory holds a Paradox table: asks whether to convert it
// ("&Ja" / "&Nein"). "&Nein" (or closing the question) changes nothing and
// the binding that follows fails with the engine's message, as ever; "&Ja"
// converts the checkbook and shows the report. A failed conversion raises
// its error, so the open path stops with it in the error box. Nothing
// happens for a checkbook in today's format.
void OfferConversion(QWidget *parent, const QString &directory);
