// SPDX-License-Identifier: GPL-3.0-or-later
// The table engine's errors and the exact texts of its own checks. Every
// failure of a dataset operation is an EDatabaseError (or the silent abort
// EAbort of base/errors.h, raised by event handlers); failures of SQLite
// itself are EDBEngineError and name the file and what is wrong with it.
#pragma once

#include "base/errors.h"

#include <QString>

// A dataset refused an operation or a field refused a value.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// SQLite failed on a file: locked, not a table, damaged, disk full, no write
// access, missing. The message is complete and German; the code is SQLite's
// extended result code (0 when the failure was found before SQLite ran).
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(QString message, int sqliteCode)
        : EDatabaseError(std::move(message)), m_code(sqliteCode) {}
    int SqliteCode() const noexcept { return m_code; }

private:
    int m_code;
};

// The texts of the engine's own checks, with %1 / %2 for the names.
namespace DbMessages {
inline QString DataSetClosed() { return QStringLiteral("Operation bei geschlossener Datenmenge nicht ausführbar"); }
inline QString DataSetEmpty() { return QStringLiteral("Operation bei leerer Datenmenge nicht ausführbar"); }
inline QString DatabaseOpen() { return QStringLiteral("Operation bei geöffneter Datenbank nicht ausführbar"); }
inline QString FieldNotFound() { return QStringLiteral("Feld '%1' nicht gefunden"); }
inline QString FieldRequired() { return QStringLiteral("Feld '%1' muß einen Wert haben"); }
inline QString NoIndexForFields() { return QStringLiteral("Tabelle '%1' hat keinen Index für die Felder '%2'"); }
inline QString InvalidIntegerValue() { return QStringLiteral("'%1' ist kein gültiger Integerwert für Feld '%2'"); }
inline QString InvalidFloatValue() { return QStringLiteral("'%1' ist kein gültiger Gleitkommawert für Feld '%2'"); }
inline QString ValueOutOfRange()
{
    return QStringLiteral("'%1' liegt für Feld '%2' außerhalb des erlaubten Bereichs von %3 bis %4.");
}
inline QString NotEditing() { return QStringLiteral("Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus"); }
inline QString ReadOnlyDataSet() { return QStringLiteral("Die Datenmenge '%1' kann nicht geändert werden"); }
inline QString ReadOnlyField() { return QStringLiteral("Feld '%1' kann nicht geändert werden"); }
inline QString NoParameterValue() { return QStringLiteral("Kein Wert für Parameter '%1'"); }
inline QString NoWriteAccess() { return QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: keine Schreibberechtigung."); }
inline QString NoWriteAccessToDirectory()
{
    return QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: keine Schreibberechtigung für das Verzeichnis '%2'.");
}
inline QString DiskFull() { return QStringLiteral("Die Datei '%1' kann nicht geschrieben werden: der Datenträger ist voll."); }
inline QString FileMissing() { return QStringLiteral("Die Datei '%1' existiert nicht."); }
inline QString NoTableName() { return QStringLiteral("Der Datenmenge '%1' fehlt der Tabellenname"); }
// A write that waited its few seconds for another program's lock.
inline QString CheckbookLocked()
{
    return QStringLiteral("Das Scheckbuch wird gerade von einem anderen Programm gesperrt. Bitte versuchen Sie es gleich "
                          "noch einmal.");
}
// A post or delete refused because another program changed or deleted the
// record since it was read (a dataset may name its records otherwise).
inline QString RecordChangedElsewhere()
{
    return QStringLiteral("Der Datensatz wurde inzwischen in einem anderen Programm geändert oder gelöscht. Die Liste "
                          "zeigt jetzt den gespeicherten Stand.");
}
} // namespace DbMessages
