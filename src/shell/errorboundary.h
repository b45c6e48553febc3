// The boundary where Qt calls into our code: the silent abort ends the
// operation quietly, every other error is shown in the error box and the
// program goes on.
#pragma once

#include <QApplication>

#include <functional>
#include <utility>

// Runs work. Returns true when it ended normally, false when it raised an
// error (shown in the error box) or the silent abort (shown nowhere).
bool RunGuarded(const std::function<void()> &work);

// The text the error box shows for the exception in flight; for use inside a
// catch block only.
QString CurrentErrorText();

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
