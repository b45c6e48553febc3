// The check type dialog: the list of check types, refusing to delete a type
// that checks still use. Its table and query belong to the checkbook.
#pragma once

#include <QDialog>

struct ScheckArtData;

class TScheckArt : public QDialog {
    Q_OBJECT

public:
    TScheckArt(ScheckArtData &data, QWidget *parent = nullptr);

    ScheckArtData &Data() { return m_data; }

private:
    ScheckArtData &m_data;
};
