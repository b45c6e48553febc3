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
// empty field gives the empty text. Moves nothing.
void DefineCheckFields(TReportLib &lib, const Checkbook &book);

// The check list project in programDirectory ("SCHECK.lst").
QString CheckListProjectPath(const QString &programDirectory);
// The preview directory: programDirectory with one trailing separator.
QString CheckListPreviewDirectory(const QString &programDirectory);
