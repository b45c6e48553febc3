// The check type dialog; until its contents are built it stands at its
// design size and says that it is not finished.
#include "reports/scheckart.h"

#include "ui/unfinished.h"
#include "store/checkbook.h"

TScheckArt::TScheckArt(ScheckArtData &source, QWidget *parent) : QDialog(parent), m_data(source)
{
    setObjectName(QStringLiteral("ScheckArt"));
    LayoutUnfinishedDialog(*this, QStringLiteral("Scheckarten"), 220, 312);
}
