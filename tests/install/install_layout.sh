#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary tree and starts the installed program
# there, offscreen, with temporary home directories: the per-user directory
# is seeded and never overwritten, TALVERO.CFG goes to the configuration
# directory, the XDG variables are followed, and the install tree stays the
# same to the byte.
# Usage: install_layout.sh <build directory> <cmake>
set -euo pipefail
build=$1
cmake=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/talvero-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

tree=$work/tree
DESTDIR=$tree "$cmake" --install "$build" --prefix /usr > "$work/install.log"
exe=$tree/usr/bin/talvero
real_exe=$(readlink -f "$exe")
share=$tree/usr/share/talvero
[ -x "$exe" ] || fail "kein installiertes Programm $exe"
for f in SCHECK.DB SCHECKAR.DB TALVERO.HLP; do
    [ -f "$share/$f" ] || fail "$share/$f fehlt"
done
# Menu entry, AppStream data and icons where the menus look for them.
appstreamcli validate-tree --no-net "$tree/usr" > "$work/validate-tree.log" 2>&1 \
    || { cat "$work/validate-tree.log" >&2; fail "appstreamcli validate-tree"; }
# The report project is seeded as well; a stand-in while the build installs none.
if [ -z "$(find "$share" -maxdepth 1 -iname scheck.lst)" ]; then
    printf 'Berichtsprojekt (Platzhalter des Tests)\n' > "$share/SCHECK.lst"
fi

# Names, modes, owners, sizes, modification times (a file written and
# removed again leaves its directory's) and contents: as root, permissions
# alone prove nothing.
tree_sums() {
    (cd "$tree" && find . -printf '%p %M %U %G %s %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}
sums_before=$(tree_sums)

runtime=$work/runtime
mkdir -m 700 "$runtime"

# run_talvero HOME [NAME=value ...]: starts the installed program with a
# clean environment, waits until it handles SIGTERM, ends it with SIGTERM
# (an end as confirmed, without the question) and expects exit status 0.
run_talvero() {
    local home=$1
    shift
    mkdir -p "$home"
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
        LANG=C.UTF-8 LC_ALL=C.UTF-8 "$@" "$exe" > "$work/run.log" 2>&1 &
    local pid=$! waited=0
    # The handler is in place once the process runs the program (before its
    # exec it is the shell's, whose handlers are not the program's) and
    # SigCgt has the SIGTERM bit (1 << 14).
    until [ "$(readlink "/proc/$pid/exe" 2> /dev/null)" = "$real_exe" ] \
        && (( 0x$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status") & 0x4000 )); do
        kill -0 "$pid" 2> /dev/null || { cat "$work/run.log" >&2; fail "das Programm endete vorzeitig"; }
        (( waited++ < 600 )) || { kill -KILL "$pid"; fail "das Programm kam nicht in Gang"; }
        sleep 0.05
    done
    kill -TERM "$pid"
    local status=0
    timeout 60 tail --pid="$pid" -f /dev/null || { kill -KILL "$pid"; fail "das Programm endete nicht auf SIGTERM"; }
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/run.log" >&2; fail "Exit-Status $status"; }
}

line() { sed -n "$1p" "$2" | tr -d '\r'; }
owner_writable() { [ $(( 0$(stat -c %a "$1") & 0200 )) -ne 0 ] || fail "$1 ist für den Eigentümer nicht beschreibbar"; }

# First start with HOME alone: the XDG defaults.
home=$work/home
data=$home/.local/share/talvero
config=$home/.config/talvero
run_talvero "$home"
for f in SCHECK.DB SCHECKAR.DB SCHECK.lst; do
    cmp -s "$share/$f" "$data/$f" || fail "$data/$f ist keine Kopie von $share/$f"
    owner_writable "$data/$f"
done
[ -f "$config/TALVERO.CFG" ] || fail "keine TALVERO.CFG in $config"
[ -z "$(find "$data" -iname talvero.cfg)" ] || fail "TALVERO.CFG im Programmverzeichnis $data"
[ "$(line 1 "$config/TALVERO.CFG")" = "$data" ] || fail "Zeile 1 der TALVERO.CFG nennt nicht $data"
[ "$(cat "$config/ZULETZT.CFG")" = "$data" ] || fail "ZULETZT.CFG in $config nennt nicht $data"
[ -z "$(find "$data" -iname zuletzt.cfg)" ] || fail "ZULETZT.CFG im Programmverzeichnis $data"
[ "$(stat -c %a "$data")" = 700 ] || fail "$data ist nicht privat"

# The user's changes: a check, an own report project, a missing check type
# table and the toolbar switched off.
sqlite3 "$data/SCHECK.DB" \
    "INSERT INTO Scheck VALUES ('2026-12-01', 4711, 'Testscheck', 'Nein', 12.5, 1, NULL, 0)"
printf 'eigenes Berichtsprojekt\n' > "$data/SCHECK.lst"
rm "$data/SCHECKAR.DB"
printf '%s\r\n0\r\n1\r\n-6\r\n' "$data" > "$config/TALVERO.CFG"

# Second start: only what is missing comes back; the settings are read from
# the configuration directory.
run_talvero "$home"
[ "$(sqlite3 "$data/SCHECK.DB" "SELECT count(*) FROM Scheck WHERE Verwendungszweck = 'Testscheck'")" = 1 ] \
    || fail "der Scheck des Benutzers ist fort"
[ "$(cat "$data/SCHECK.lst")" = "eigenes Berichtsprojekt" ] || fail "SCHECK.lst des Benutzers ersetzt"
cmp -s "$share/SCHECKAR.DB" "$data/SCHECKAR.DB" || fail "die fehlende SCHECKAR.DB kam nicht wieder"
[ "$(line 2 "$config/TALVERO.CFG")" = 0 ] || fail "die Einstellungen wurden nicht aus $config gelesen"

# XDG_DATA_HOME and XDG_CONFIG_HOME move both directories out of HOME.
home2=$work/home2
run_talvero "$home2" XDG_DATA_HOME="$work/daten" XDG_CONFIG_HOME="$work/einstellungen"
cmp -s "$share/SCHECK.DB" "$work/daten/talvero/SCHECK.DB" || fail "nicht nach XDG_DATA_HOME kopiert"
[ "$(line 1 "$work/einstellungen/talvero/TALVERO.CFG")" = "$work/daten/talvero" ] \
    || fail "TALVERO.CFG nicht unter XDG_CONFIG_HOME oder mit falscher Zeile 1"
[ ! -e "$home2/.local/share/talvero" ] && [ ! -e "$home2/.config/talvero" ] \
    || fail "trotz XDG-Variablen unter HOME geschrieben"

[ "$(tree_sums)" = "$sums_before" ] || { diff <(echo "$sums_before") <(tree_sums) >&2; fail "der Installationsbaum hat sich geändert"; }
echo "Installationsbaum unverändert, persönliche Verzeichnisse wie erwartet"
