// The error boundary between Qt and the program's handlers.
#include "shell/errorboundary.h"

#include "base/errors.h"
#include "shell/messageboxes.h"

#include <exception>
#include <new>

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
        ShowErrorBox(CurrentErrorText());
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
        ShowErrorBox(CurrentErrorText());
        return false;
    }
}
