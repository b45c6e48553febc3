// SPDX-License-Identifier: GPL-3.0-or-later
// The checkbook chooser: picks the directory of a checkbook to open or to
// create.
#pragma once

#include <QDialog>

class TBuchauswahl : public QDialog {
    Q_OBJECT

public:
    explicit TBuchauswahl(QWidget *parent = nullptr);
};
