// SPDX-License-Identifier: GPL-3.0-or-later
// The question, the conversion and its report window.
#include "shell/umwandlung.h"

#include "base/clock.h"
#include "base/errors.h"
#include "legacy/conversion.h"
#include "shell/messageboxes.h"
#include "tables/backend.h"
#include "ui/formscaling.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The child widgets belong to the dialog through their Qt parent, so nothing is deleted by hand.
TUmwandlungsbericht::TUmwandlungsbericht(const QString &report, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Umwandlungsbericht"));
    setWindowTitle(QStringLiteral("Umwandlung des Scheckbuchs"));
    auto *column = new QVBoxLayout(this);
    Bericht = new QPlainTextEdit(this);
    Bericht->setObjectName(QStringLiteral("Bericht"));
    Bericht->setReadOnly(true);
    Bericht->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Bericht->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Bericht->setPlainText(report);
    column->addWidget(Bericht);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // The button's AcceptRole makes the box emit accepted, which closes the dialog and lets exec()
    // in OfferConversion return.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
    ScaleFormToScreen(*this, 720, 460);
    CentreOnScreen(*this);
}

void OfferConversion(QWidget *parent, const QString &directory)
{
    // A checkbook on a server was never a Paradox one.
    if (directory.isEmpty() || IsServerLocation(directory))
        return;
    // This one inspection decides the early return and the damage check and feeds the question.
    const CheckbookFormat format = InspectCheckbook(directory);
    if (!format.anyParadox())
        return;
    // Nothing to ask about when the conversion cannot succeed.
    if (!format.damage().isEmpty())
        throw Exception(format.damage());
    // The name depends on the current time, so it is worked out once, before the question: the
    // folder passed to the question is then the one the conversion receives, however long the user
    // takes to answer.
    const QString backup = BackupFolderFor(directory, CurrentDateTime());
    if (AskQuestion(ConversionQuestion(format, backup)) != MessageBoxAnswer::Ja)
        return;
    const ConversionResult result = ConvertCheckbook(directory, backup);
    // An exception from the conversion skips this window; exec() blocks, so the caller continues
    // only once the report is closed.
    TUmwandlungsbericht report(result.report, parent);
    report.exec();
}
