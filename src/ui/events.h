// SPDX-License-Identifier: GPL-3.0-or-later
// The shape of a key-press event of our controls: the handler sees the typed
// character before the control does and consumes it by setting it to
// character 0. The sender is whatever the handler captured.
#pragma once

#include <QChar>

#include <functional>

using TKeyPressEvent = std::function<void(QChar &Key)>;
