// SPDX-License-Identifier: GPL-3.0-or-later
// The check list as it prints before the user has designed anything, fit to
// be handed on: "Scheckliste" with the checkbook's name and the date, every
// check with its seven fields, under the amounts the sums of the open
// checks, the booked ones and all ("offen", "gebucht", "Summe") and the
// number of checks, "Seite n von m" on every page. The build writes it as
// the program directory's SCHECK.lst with the library's own writer.
#pragma once

#include "reportlib/listproject.h"

reportlib::TListProject DefaultCheckListProject();
