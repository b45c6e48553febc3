// SPDX-License-Identifier: GPL-3.0-or-later
// The one path by which an error reaches the user: where Qt called into our
// code, RunGuarded catches. The silent abort ends the work quietly; every
// other error goes to the error hook, which the shell points at its error
// box (the default is a critical message box captioned "Talvero").
#pragma once

#include "base/errors.h"
#include "base/errorsink.h"

#include <QString>

#include <functional>

class QWidget;

using TErrorHook = std::function<void(QWidget *parent, const QString &message)>;
// An empty hook restores the default.
void SetErrorHook(TErrorHook hook);
void ShowErrorMessage(QWidget *parent, const QString &message);
// How many errors have been shown so far: a control that takes the focus
// after another one reported an error does not show it a second time.
int ShownErrorCount();


// Runs work. Returns true when it ended normally, false when it raised the
// silent abort (shown nowhere) or any other error (shown over parent).
bool RunGuarded(QWidget *parent, const std::function<void()> &work);
