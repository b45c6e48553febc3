// SPDX-License-Identifier: GPL-3.0-or-later
// The seam through which the bound widgets ask before deleting: the delete
// question, replaceable (tests answer it). Errors go the program's one way,
// base/errorreport.h, which this header brings along.
#pragma once

#include "ui/errorreport.h"

#include <QString>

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
