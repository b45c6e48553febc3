// SPDX-License-Identifier: GPL-3.0-or-later
// The password dialog of a checkbook on a server: shown when the server asks
// for a password that neither ~/.pgpass nor the service file gives. What is
// typed goes to the table engine, which keeps it in memory for that
// connection while the program runs; nothing is written anywhere.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
struct TServerPasswordRequest;

class TKennwortDialog : public QDialog {
    Q_OBJECT

public:
    explicit TKennwortDialog(QWidget *parent = nullptr);

    // Shows the dialog modally for request; true with the typed password
    // when the user chose "OK", false after "Abbruch" or the close box.
    // The field is emptied again either way.
    bool AskPassword(const TServerPasswordRequest &request, QString &password);

    QLabel *Label1;    // which server, database and user
    QLabel *Label2;    // "the password was not accepted" on a second try
    QLineEdit *Edit1;  // the password, shown as dots
    QPushButton *BitBtn1; // "OK", the default button
    QPushButton *BitBtn2; // "Abbruch"
};

// Makes the table engine ask through a TKennwortDialog with parent as its
// parent, for as long as parent lives; the dialog exists only while it asks.
void InstallServerPasswordDialog(QWidget *parent);
