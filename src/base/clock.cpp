// SPDX-License-Identifier: GPL-3.0-or-later
// The clock seam.
#include "base/clock.h"

namespace {

// Constructed on first use, so a call from another file's static initialiser still finds it ready.
ClockFunction &clockFunction()
{
    static ClockFunction clock;
    return clock;
}

} // namespace

void SetClock(ClockFunction clock)
{
    clockFunction() = std::move(clock);
}

QDateTime CurrentDateTime()
{
    const ClockFunction &clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}
