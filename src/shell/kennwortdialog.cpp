// SPDX-License-Identifier: GPL-3.0-or-later
// The password dialog and its installation as the table engine's prompt.
#include "shell/kennwortdialog.h"

#include "tables/serverlocation.h"
#include "ui/fonts.h"
#include "ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Asks the user for a server password on behalf of the table engine. InstallServerPasswordDialog()
// registers a function with the engine; each request that reaches it while the parent lives builds
// a dialog, runs AskPassword() and destroys the dialog on return. The buttons end the modal loop
// through accept() and reject(), and that result decides whether the typed text reaches the
// caller.
TKennwortDialog::TKennwortDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Kennwort"));
    setWindowTitle(QStringLiteral("Anmeldung am Server"));
    setModal(true);
    setFont(ArialFont(14));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("Das Kennwort wurde nicht angenommen. Bitte geben Sie es noch einmal ein."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    auto *caption = new QLabel(QStringLiteral("&Kennwort:"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    // The buddy makes the caption's mnemonic, Alt+K, move the focus into the password field.
    caption->setBuddy(Edit1);
    auto *hint = new QLabel(QStringLiteral("Talvero behält das Kennwort nur, bis das Programm endet. Damit es nicht "
                                           "jedes Mal fragt, tragen Sie das Kennwort in die Datei ~/.pgpass ein."),
                            this);
    hint->setWordWrap(true);

    BitBtn1 = new QPushButton(StandardIcon(this, QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(StandardIcon(this, QStyle::SP_DialogCancelButton), QStringLiteral("Abbruch"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *field = new QHBoxLayout;
    field->addWidget(caption);
    field->addWidget(Edit1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addLayout(field);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

bool TKennwortDialog::AskPassword(const TServerPasswordRequest &request, QString &password)
{
    // One arg() call fills all three places in a single pass, so a name that itself contains %1 or
    // %2 is not expanded again.
    Label1->setText(QStringLiteral("Der Server %1 verlangt für den Benutzer \u201E%2\u201C ein Kennwort, um die "
                                   "Datenbank \u201E%3\u201C zu öffnen.")
                        .arg(request.server, request.user, request.database));
    Label2->setVisible(request.again);
    Edit1->clear();
    Edit1->setFocus();
    const bool accepted = exec() == QDialog::Accepted;
    // After a cancel, password keeps what the caller passed in. "OK" on an empty field returns
    // true with an empty password.
    if (accepted)
        password = Edit1->text();
    // The end of exec() hides the dialog but does not empty its field, so the typed text is
    // removed here.
    Edit1->clear();
    return accepted;
}

void InstallServerPasswordDialog(QWidget *parent)
{
    // Made when a server asks, and gone afterwards: the program's windows
    // stay the eight it creates at start.
    QPointer<QWidget> owner = parent;
    // The function holds the guarded pointer by value. It turns null when the parent is destroyed,
    // and a later request is then declined instead of using a dead parent.
    SetServerPasswordPrompt([owner](const TServerPasswordRequest &request, QString &password) {
        if (!owner)
            return false;
        TKennwortDialog dialog(owner);
        return dialog.AskPassword(request, password);
    });
}
