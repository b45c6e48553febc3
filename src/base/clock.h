// SPDX-License-Identifier: GPL-3.0-or-later
// The clock seam: every reading of the current time goes through it, so that
// tests can fix the day the program believes it is.
#pragma once

#include <QDateTime>

#include <functional>

// An empty function restores the system clock.
using ClockFunction = std::function<QDateTime()>;
void SetClock(ClockFunction clock);
QDateTime CurrentDateTime();
