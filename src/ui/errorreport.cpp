// SPDX-License-Identifier: GPL-3.0-or-later
// The error hook and the guard where Qt calls into our code.
#include "ui/errorreport.h"

#include <QMessageBox>


namespace {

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

void SetErrorHook(TErrorHook hook)
{
    errorHook() = std::move(hook);
    // The widget-free libraries report through the same hook from now on.
    SetErrorSink([](const QString &message) { ShowErrorMessage(nullptr, message); });
}

void ShowErrorMessage(QWidget *parent, const QString &message)
{
    ++shownErrors();
    const TErrorHook hook = errorHook(); // a copy: the hook may replace itself
    if (hook)
        hook(parent, message);
    else
        QMessageBox::critical(parent, QStringLiteral("Talvero"), message);
}

int ShownErrorCount()
{
    return shownErrors();
}

bool RunGuarded(QWidget *parent, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const EAbort &) {
    } catch (...) {
        ShowErrorMessage(parent, CurrentErrorText());
    }
    return false;
}
