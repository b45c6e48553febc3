// SPDX-License-Identifier: GPL-3.0-or-later
// Where the widget-free libraries send an error that no caller is waiting
// for (a detail query failing after its master moved): the user interface
// points the sink at its error box; without a sink the text goes to the log.
#pragma once

#include <QString>

#include <functional>

using TErrorSink = std::function<void(const QString &message)>;
// An empty sink restores the default.
void SetErrorSink(TErrorSink sink);
void ReportError(const QString &message);

// The text for the exception in flight; for use inside a catch block only.
QString CurrentErrorText();
