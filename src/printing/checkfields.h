// SPDX-License-Identifier: GPL-3.0-or-later
// The check list's report fields: the seven texts of one check that the
// report library prints as a table line, and the file names of the check
// list's project and preview.
#pragma once

#include <QString>

class TReportLib;
struct HauptfensterData;
class Checkbook;

// Defines, in this order, "Schecknummer", "Ausstelldatum",
// "Verwendungszweck", "Gebucht", "Betrag", "Scheckart" and "Buchdatum" from
// the current record of the check table, through lib's job. Dates are in the
// short date format, the amount in the general number format, the type by
// the register's name rule (looked up without moving the type table); an
// empty field gives the empty text, and a value stored as a text that is
// not of its column's kind gives that text. Then "Scheckbuch", the
// checkbook's name as the title names it (store/checkbookname.h), for the
// list's title: a variable of the run, no column of the library's default
// layout. Moves nothing.
void DefineCheckFields(TReportLib &lib, const Checkbook &book);

// The check list project in programDirectory ("SCHECK.lst").
QString CheckListProjectPath(const QString &programDirectory);
// The preview directory: programDirectory with one trailing separator.
QString CheckListPreviewDirectory(const QString &programDirectory);
