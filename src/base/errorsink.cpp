// SPDX-License-Identifier: GPL-3.0-or-later
// The error sink of the widget-free libraries and the text of an error.
#include "base/errorsink.h"

#include "base/errors.h"

#include <QtGlobal>

#include <exception>
#include <new>

namespace {

TErrorSink &errorSink()
{
    static TErrorSink sink;
    return sink;
}

} // namespace

void SetErrorSink(TErrorSink sink)
{
    errorSink() = std::move(sink);
}

void ReportError(const QString &message)
{
    const TErrorSink sink = errorSink(); // a copy: the sink may replace itself
    if (sink)
        sink(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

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
