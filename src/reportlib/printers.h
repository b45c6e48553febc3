// SPDX-License-Identifier: GPL-3.0-or-later
// The printers as the system knows them, and the library's notices: which
// printer a project's printer name comes to, and what is said when there is
// none.
#pragma once

#include <QString>

class QWidget;

namespace reportlib {

// The printer to use for wanted: wanted itself while the system has it,
// else the default printer, with a German notice over parent when notify
// is set and wanted named a printer that is gone. Empty when the system has
// no printer at all.
QString ResolvePrinter(const QString &wanted, QWidget *parent, bool notify);

// Whether the system has any printer.
bool HasPrinters();

// What the print options and the printer setup both say when the system has
// no printer, and what they offer instead.
QString NoPrinterText();
QString NoPrinterOffer();

// Shows the library's notice: the notice hook of TReportLib, else the
// installed windows.
void ShowNotice(QWidget *parent, const QString &text);
// Shows an error of the library through the installed windows.
void ShowReportErrorMessage(QWidget *parent, const QString &text);

} // namespace reportlib
