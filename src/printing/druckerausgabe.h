// SPDX-License-Identifier: GPL-3.0-or-later
// The printing dialog: printing, previewing and setting up the printer for
// the check list.
#pragma once

#include <QDialog>

class TDruckerausgabe : public QDialog {
    Q_OBJECT

public:
    explicit TDruckerausgabe(QWidget *parent = nullptr);
};
