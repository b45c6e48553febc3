// SPDX-License-Identifier: GPL-3.0-or-later
// What every test of the date edit field and its calendar popup runs in:
// German settings, the clock at FixedNow and the error box replaced by a
// list the test checks, all given back when the test ends.
#pragma once

#include "ui/errorreport.h"
#include "support/germandates.h"

#include <QStringList>

namespace testsupport {

// Sets the German settings and the fixed clock; the messages meant for the
// error box land in errors (emptied first), which must outlive the test.
inline void beginDateEditTest(QStringList &errors)
{
    errors.clear();
    SetRegionalSettings(german());
    fixClock();
    SetErrorHook([&errors](QWidget *, const QString &message) { errors << message; });
}

// Gives back the system clock, the error box and the default settings.
inline void endDateEditTest()
{
    SetClock({});
    SetErrorHook({});
    SetRegionalSettings(RegionalSettings());
}

} // namespace testsupport
