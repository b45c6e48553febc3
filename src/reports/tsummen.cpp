#include "reports/tsummen.h"

#include "base/unfinished.h"
#include "store/checkbook.h"

TTSummen::TTSummen(TSummenData &source, QWidget *parent) : QDialog(parent), m_data(source)
{
    setObjectName(QStringLiteral("TSummen"));
    LayoutUnfinishedDialog(*this, QStringLiteral("TSummen"), 399, 270);
}
