// The typed character of a key event as the key-press hooks of the bound
// widgets see it: printable characters, Enter as 13, Escape as 27, Backspace
// as 8, Tab as 9 and Ctrl+letter as its control character; 0 for keys that
// type nothing (arrows, function keys, Alt combinations).
#pragma once

#include <QChar>

#include <functional>

class QKeyEvent;

QChar KeyChar(const QKeyEvent *event);

// The key-press hook of a bound widget: it sees the character before the
// widget does and consumes it by setting it to character 0.
using TKeyPressEvent = std::function<void(QChar &key)>;
