#include "printing/druckerausgabe.h"

#include "base/unfinished.h"

TDruckerausgabe::TDruckerausgabe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Druckerausgabe"));
    LayoutUnfinishedDialog(*this, QStringLiteral("Druckerausgabe"), 335, 270);
}
