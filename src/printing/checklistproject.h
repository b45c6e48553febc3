// SPDX-License-Identifier: GPL-3.0-or-later
// The check list as it prints before the user has designed anything: a
// German list of every check with its seven fields, page numbers and the
// sum of the amounts at the end. The build writes it as the program
// directory's SCHECK.lst.
#pragma once

#include "reportlib/listproject.h"

reportlib::TListProject DefaultCheckListProject();
