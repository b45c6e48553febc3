// SPDX-License-Identifier: GPL-3.0-or-later
// The checkbook chooser's interim face until choosing and creating are built.
#include "shell/buchauswahl.h"

#include "ui/unfinished.h"

TBuchauswahl::TBuchauswahl(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Buchauswahl"));
    LayoutUnfinishedDialog(*this, QStringLiteral("Buchauswahl"), 360, 390);
}
