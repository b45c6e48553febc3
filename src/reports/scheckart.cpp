#include "reports/scheckart.h"

#include "base/unfinished.h"
#include "store/checkbook.h"

TScheckArt::TScheckArt(ScheckArtData &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setObjectName(QStringLiteral("ScheckArt"));
    LayoutUnfinishedDialog(*this, QStringLiteral("Scheckarten"), 220, 312);
}
