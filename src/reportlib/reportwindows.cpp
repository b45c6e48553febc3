// SPDX-License-Identifier: GPL-3.0-or-later
// The headless windows of the report library and the place where a program
// puts its own.
#include "reportlib/reportwindows.h"

#include "reportlib/reportlib.h"

#include <cstdio>
#include <utility>

namespace reportlib {

namespace {

// Returned by reference so that SetReportWindows swaps the stored pointer itself; it is null until
// a program installs windows.
std::shared_ptr<TReportWindows> &Installed()
{
    static std::shared_ptr<TReportWindows> windows;
    return windows;
}

// The fixed "%s" format keeps a percent sign in the text from being read as a conversion.
void ToStandardError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void TReportWindows::showError(QWidget *, const QString &text)
{
    ToStandardError(text);
}

void TReportWindows::showNotice(QWidget *, const QString &text)
{
    ToStandardError(text);
}

void TReportWindows::showReportError(QWidget *, const QString &caption, const QString &text)
{
    ToStandardError(caption + QStringLiteral(": ") + text);
}

// Accepts the request unasked: preview set and copies 2 gives target Preview with 2 copies.
// offerPrinter is ignored and pdfFile left as it came.
bool TReportWindows::printOptions(QWidget *, const TPrintOptionsRequest &request, TPrintOptionsChoice &choice)
{
    choice.target = request.preview ? TPrintOptionsChoice::Preview : TPrintOptionsChoice::Printer;
    choice.printer = request.printer;
    choice.copies = request.copies;
    return true;
}

std::unique_ptr<TReportProgress> TReportWindows::openProgress(QWidget *, const QString &)
{
    return nullptr;
}

bool TReportWindows::setupPrinter(QWidget *parent, TListProject &, const QString &)
{
    // A virtual call, so a subclass overriding only showNotice shows this text its own way.
    showNotice(parent, QStringLiteral("Die Druckereinrichtung ist ohne Fenster nicht verfügbar."));
    return false;
}

qint16 TReportWindows::showPreview(QWidget *parent, const QString &, const QString &, const QString &)
{
    showNotice(parent, QStringLiteral("Die Druckvorschau ist ohne Fenster nicht verfügbar."));
    return ResultError;
}

std::shared_ptr<TReportWindows> SetReportWindows(std::shared_ptr<TReportWindows> windows)
{
    // The old pointer moves out to the caller; if it was the last owner, dropping the result
    // destroys those windows.
    return std::exchange(Installed(), std::move(windows));
}

// The reference owns nothing: fetch it anew after SetReportWindows, which may have let the former
// object go.
TReportWindows &ReportWindows()
{
    static TReportWindows headless;
    return Installed() ? *Installed() : headless;
}

} // namespace reportlib
