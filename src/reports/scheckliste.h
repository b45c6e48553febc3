// The overview by check type: every type with its checks and its total,
// open and paid sums. Its queries belong to the checkbook.
#pragma once

#include <QDialog>

struct ScheckListeData;

class TScheckListe : public QDialog {
    Q_OBJECT

public:
    TScheckListe(ScheckListeData &data, QWidget *parent = nullptr);

    ScheckListeData &Data() { return m_data; }

private:
    ScheckListeData &m_data;
};
