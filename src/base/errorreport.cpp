// The error hook and the guard where Qt calls into our code.
#include "base/errorreport.h"

#include <QMessageBox>

#include <exception>
#include <new>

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
}

void ShowErrorMessage(QWidget *parent, const QString &message)
{
    // Counted before the display, so the count rises even if the hook throws, and already includes
    // this error while the box is open.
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

QString CurrentErrorText()
{
    try {
        // Rethrows the exception being handled to sort it by type, derived types first; with none
        // in flight this ends in std::terminate.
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

// True only when work ran to its end; a silent EAbort and a shown error both give false, so
// callers cannot tell them apart.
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
