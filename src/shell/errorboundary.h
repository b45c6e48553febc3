// SPDX-License-Identifier: GPL-3.0-or-later
// The boundary where Qt calls into the main window's code: the silent abort
// ends the operation quietly, every other error is shown in the error box
// and the program goes on (RunGuarded of base/errorreport.h).
#pragma once

#include "ui/errorreport.h"

#include <QApplication>

#include <functional>
#include <utility>

// Points the one error path at the error box (the main window does so when
// it is created).
void InstallErrorBox();

// Runs work through the one error path, without a parent window.
inline bool RunGuarded(const std::function<void()> &work)
{
    return RunGuarded(nullptr, work);
}

// Wraps a handler for connect(): the slot runs the handler through RunGuarded
// and ignores the signal's arguments.
template <class Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto &&...) { RunGuarded(handler); };
}

// The application object. Its notify() is the last line of the boundary: an
// exception that a handler let through is caught there before it could leave
// through Qt's event loop.
class TalveroApplication : public QApplication {
public:
    TalveroApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
