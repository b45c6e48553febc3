// SPDX-License-Identifier: GPL-3.0-or-later
// Text in the DOS and Windows code pages of old Paradox tables (437, 850,
// 1252), decoded through tables of our own so that reading an old table does
// not depend on which converters the Qt build carries.
#pragma once

#include <QString>

// The code points of bytes 0x80 to 0xFF in codePage; nullptr for a code page
// we have no table for.
const char16_t *CodePageUpperHalf(int codePage);

// bytes decoded with upperHalf (from CodePageUpperHalf) for bytes from 0x80.
QString DecodeCodePage(const char *bytes, qsizetype length, const char16_t *upperHalf);
