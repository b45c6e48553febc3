/*
 * Sets up a stay-on-top dialog and leaves its layout to LayoutUnfinishedDialog.
 */
#include "store/buchauswahl.h"

#include "base/unfinished.h"

TBuchauswahl::TBuchauswahl(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Buchauswahl"));
    LayoutUnfinishedDialog(*this, QStringLiteral("Buchauswahl"), 360, 390);
}
