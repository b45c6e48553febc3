// SPDX-License-Identifier: GPL-3.0-or-later
// The printing dialog; until its contents are built it stands at its design
// size and says that it is not finished.
#include "printing/druckerausgabe.h"

#include "ui/unfinished.h"

TDruckerausgabe::TDruckerausgabe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Druckerausgabe"));
    LayoutUnfinishedDialog(*this, QStringLiteral("Druckerausgabe"), 335, 270);
}
