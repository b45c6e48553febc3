// The delete question, the error box and their replaceable hooks.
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
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void defaultError(QWidget *parent, const QString &message)
{
    QMessageBox::critical(parent, QStringLiteral("Talvero"), message);
}

TConfirmHook &confirmHook()
{
    static TConfirmHook hook;
    return hook;
}

TErrorHook &errorHook()
{
    static TErrorHook hook;
    return hook;
}

int &shownErrors()
{
    static int count = 0;
    return count;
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
    return hook ? hook(parent, question) : defaultConfirm(parent, question);
}

void SetErrorHook(TErrorHook hook)
{
    errorHook() = std::move(hook);
}

void ShowErrorMessage(QWidget *parent, const QString &message)
{
    ++shownErrors();
    const TErrorHook hook = errorHook();
    if (hook)
        hook(parent, message);
    else
        defaultError(parent, message);
}

int ShownErrorCount()
{
    return shownErrors();
}
