// The sums dialog; until its contents are built it stands at its design size
// and says that it is not finished.
#include "reports/tsummen.h"

#include "ui/unfinished.h"
#include "store/checkbook.h"

TTSummen::TTSummen(TSummenData &source, QWidget *parent) : QDialog(parent), m_data(source)
{
    setObjectName(QStringLiteral("TSummen"));
    LayoutUnfinishedDialog(*this, QStringLiteral("TSummen"), 399, 270);
}
