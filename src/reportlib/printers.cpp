// SPDX-License-Identifier: GPL-3.0-or-later
// Printers by name, and the notices about them.
#include "reportlib/printers.h"

#include "reportlib/reportwindows.h"

#include <QPrinterInfo>
#include <QStringList>

namespace reportlib {

namespace {

QString Quoted(const QString &text)
{
    return u'„' + text + u'“';
}

} // namespace

QString ResolvePrinter(const QString &wanted, QWidget *parent, bool notify)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    // The match is exact. An empty name skips it and goes to the fallback without a notice, since
    // the notice needs a name to speak of.
    if (!wanted.isEmpty() && names.contains(wanted))
        return wanted;
    QString fallback = QPrinterInfo::defaultPrinterName();
    // A system can have printers and yet name no default; the first one listed then stands in, so
    // that the result is empty only where there is nothing to print on.
    if (fallback.isEmpty() && !names.isEmpty())
        fallback = names.front();
    if (!wanted.isEmpty() && notify) {
        // Both names go into one arg() call, which fills %1 and %2 in a single pass: a printer
        // name that itself contains "%2" is left as it is.
        ShowNotice(parent, fallback.isEmpty()
                               ? QStringLiteral("Der Drucker %1 ist nicht mehr vorhanden, und es ist kein anderer "
                                                "Drucker eingerichtet.")
                                     .arg(Quoted(wanted))
                               : QStringLiteral("Der Drucker %1 ist nicht mehr vorhanden. Es wird der Standarddrucker "
                                                "%2 verwendet.")
                                     .arg(Quoted(wanted), Quoted(fallback)));
    }
    return fallback;
}

bool HasPrinters()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QString NoPrinterText()
{
    return QStringLiteral("Es ist kein Drucker eingerichtet.");
}

QString NoPrinterOffer()
{
    return QStringLiteral("Die Liste lässt sich in der Druckvorschau ansehen und mit „Als PDF speichern“ als Datei "
                          "weitergeben; Papier und Ränder gelten dafür.");
}

} // namespace reportlib
