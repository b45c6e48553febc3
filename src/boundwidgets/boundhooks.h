// The seams through which the bound widgets ask the user and report errors:
// the delete question and the error box, both replaceable (the shell puts its
// own error box in; tests answer the question), and the boundary that runs
// an action for Qt and keeps its exceptions from reaching Qt.
#pragma once

#include "base/errors.h"

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// The question the navigator and the grid ask before deleting a record.
QString DeleteRecordQuestion();

// Asks question with the choices "OK" and "Abbrechen"; true only for OK
// (closing the box counts as Abbrechen). An empty hook restores the default,
// a modal message box over parent.
using TConfirmHook = std::function<bool(QWidget *parent, const QString &question)>;
void SetConfirmHook(TConfirmHook hook);
bool ConfirmQuestion(QWidget *parent, const QString &question);

// Shows an error message. An empty hook restores the default, a critical
// message box with the caption "Talvero".
using TErrorHook = std::function<void(QWidget *parent, const QString &message)>;
void SetErrorHook(TErrorHook hook);
void ShowErrorMessage(QWidget *parent, const QString &message);
// How many errors were shown so far: a control that reports late can tell
// whether the same failure has been shown in the meantime.
int ShownErrorCount();

// Runs action where Qt called us (an event handler, a slot): the silent
// abort ends it quietly, every other error goes to the error hook. Returns
// whether action ran to its end.
template <typename Action>
bool RunGuarded(QWidget *parent, Action &&action)
{
    try {
        action();
        return true;
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        ShowErrorMessage(parent, e.message());
    } catch (const std::exception &e) {
        // Not ours (out of memory and the like); still never into Qt.
        ShowErrorMessage(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
