// SPDX-License-Identifier: GPL-3.0-or-later
// The error boundary between Qt and the program's handlers, and the error
// box as the place where every error of the program is shown.
#include "shell/errorboundary.h"

#include "shell/messageboxes.h"

void InstallErrorBox()
{
    SetErrorHook([](QWidget *, const QString &message) { ShowErrorBox(message); });
}

TalveroApplication::TalveroApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TalveroApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
        return false;
    } catch (...) {
        ShowErrorMessage(nullptr, CurrentErrorText());
        return false;
    }
}
