// SPDX-License-Identifier: GPL-3.0-or-later
// The interim face of a window whose work is not built yet: its caption, its
// scaled size and one line saying so, with an OK button. The window class
// exists already and reaches its datasets in the checkbook, which binds them.
#pragma once

#include "ui/formscaling.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

inline void LayoutUnfinishedDialog(QDialog &dialog, const QString &caption, int width, int height)
{
    dialog.setWindowTitle(caption);
    ScaleFormToScreen(dialog, width, height);
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(QStringLiteral("Dieser Teil von Talvero ist in dieser Version noch nicht verfügbar."), &dialog);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 1);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
}
