// SPDX-License-Identifier: GPL-3.0-or-later
// The delete question and its replaceable hook.
#include "boundwidgets/boundhooks.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

bool defaultConfirm(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigen"), question,
                    QMessageBox::NoButton, parent);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Escape and the window's close button now count as a click on this button, so the comparison
    // below yields false for them.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

// Built at the first call, so it is ready even for a caller running during static initialisation;
// it starts empty, which selects the message box.
TConfirmHook &confirmHook()
{
    static TConfirmHook hook;
    return hook;
}

} // namespace

QString DeleteRecordQuestion()
{
    return QStringLiteral("Datensatz löschen?");
}

void SetConfirmHook(TConfirmHook hook)
{
    confirmHook() = std::move(hook);
}

bool ConfirmQuestion(QWidget *parent, const QString &question)
{
    const TConfirmHook hook = confirmHook(); // a copy: the hook may replace itself
    // Tested first because calling an empty std::function throws std::bad_function_call.
    return hook ? hook(parent, question) : defaultConfirm(parent, question);
}
