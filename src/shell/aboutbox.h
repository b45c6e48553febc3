// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: the program's logo, an OK button over it and four lines
// about the program.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QWidget *Image1 = nullptr;     // the logo, 480 x 196, stretched to fit
    QPushButton *OKButton = nullptr;
    QWidget *Panel1 = nullptr;     // the text strip below the logo, 84 high
    QLabel *Label1 = nullptr;      // Arial 15, bold italic, red
    QLabel *Label2 = nullptr;      // Arial 13
    QLabel *Label3 = nullptr;      // Arial 13
    QLabel *Label4 = nullptr;      // the report library, Arial 11 italic

protected:
    void showEvent(QShowEvent *event) override;
};
