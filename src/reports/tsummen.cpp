#include "reports/tsummen.h"

#include "base/unfinished.h"
#include "store/checkbook.h"

TTSummen::TTSummen(TSummenData &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setObjectName(QStringLiteral("TSummen"));
    LayoutUnfinishedDialog(*this, QStringLiteral("TSummen"), 399, 270);
}
