#include "reports/scheckliste.h"

#include "base/unfinished.h"
#include "store/checkbook.h"

TScheckListe::TScheckListe(ScheckListeData &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setObjectName(QStringLiteral("ScheckListe"));
    LayoutUnfinishedDialog(*this, QStringLiteral("Scheckübersicht nach Scheckart"), 485, 418);
}
