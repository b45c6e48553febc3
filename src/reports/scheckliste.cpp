// The overview by check type; until its contents are built it stands at its
// design size and says that it is not finished.
#include "reports/scheckliste.h"

#include "ui/unfinished.h"
#include "store/checkbook.h"

TScheckListe::TScheckListe(ScheckListeData &source, QWidget *parent) : QDialog(parent), m_data(source)
{
    setObjectName(QStringLiteral("ScheckListe"));
    LayoutUnfinishedDialog(*this, QStringLiteral("Scheckübersicht nach Scheckart"), 485, 418);
}
