// The sums dialog: total, open and paid sums of all checks. Its queries
// belong to the checkbook.
#pragma once

#include <QDialog>

struct TSummenData;

class TTSummen : public QDialog {
    Q_OBJECT

public:
    TTSummen(TSummenData &data, QWidget *parent = nullptr);

    TSummenData &Data() { return m_data; }

private:
    TSummenData &m_data;
};
