// The error boundary between Qt and the program's handlers.
#include "shell/errorboundary.h"

#include "base/errors.h"
#include "boundwidgets/boundhooks.h"
#include "dateedit/dateedit.h"
#include "shell/messageboxes.h"

#include <exception>
#include <new>

namespace {

// Every error of the program reaches the user through one path: the error
// hook of the controls, which counts what it showed (a control that takes
// the focus does not show the same error twice) and puts up the error box.
void ShowError(const QString &text)
{
    ShowErrorMessage(nullptr, text);
}

const bool errorBoxesInstalled = [] {
    SetErrorHook([](QWidget *, const QString &message) { ShowErrorBox(message); });
    SetDateEditErrorReporter([](QWidget *parent, const Exception &error) { ShowErrorMessage(parent, error.message()); });
    return true;
}();

} // namespace

QString CurrentErrorText()
{
    try {
        throw;
    } catch (const Exception &error) {
        return error.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Nicht genügend Arbeitsspeicher.");
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler.");
    }
}

bool RunGuarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (...) {
        ShowError(CurrentErrorText());
        return false;
    }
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
        ShowError(CurrentErrorText());
        return false;
    }
}
