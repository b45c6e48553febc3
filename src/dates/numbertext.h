// SPDX-License-Identifier: GPL-3.0-or-later
// Plain number text: a floating-point value in the general format of the
// regional settings, as a report field or an export carries an amount.
#pragma once

#include "dates/regional.h"

#include <QString>

// At most 15 significant digits, the decimal separator of the settings, no
// thousands separator, no currency sign, no trailing zeros: 12.5 gives
// "12,5" under German settings, 1234 gives "1234", -0.1 gives "-0,1". Values
// of 1E15 and more or below 1E-5 take the exponent form "1,5E15", "1E-6".
QString FormatFloatGeneral(double value, const RegionalSettings &settings = Regional());
