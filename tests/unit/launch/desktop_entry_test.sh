#!/usr/bin/env bash
# The desktop entry that ./dev setup installs: valid, Exec quoting an awkward path with
# %u, the scheme registered, and a second run leaves the file alone.
set -euo pipefail
SCRIPT="${1:?usage: desktop_entry_test.sh <install-desktop-entry.sh>}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/share" XDG_CONFIG_HOME="$WORK/home/config"
APP='/opt/lumo $demo/"lumo" app'
DIR="$XDG_DATA_HOME/applications"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$SCRIPT" "$APP" "$DIR"
FILE="$DIR/lumo-app.desktop"
[[ -f "$FILE" ]] || fail "no $FILE"
desktop-file-validate "$FILE" || fail "desktop-file-validate refused the entry"
grep -qxF 'Exec="/opt/lumo \\$demo/\\"lumo\\" app" %u' "$FILE" || fail "Exec line: $(grep ^Exec "$FILE")"
grep -qxF 'MimeType=x-scheme-handler/orvencast;' "$FILE" || fail "no scheme handler"
[[ "$(xdg-mime query default x-scheme-handler/orvencast)" == "lumo-app.desktop" ]] || fail "scheme not registered"

before="$(stat -c %i "$FILE")"

out="$("$SCRIPT" "$APP" "$DIR" 2>&1)"
[[ -z "$out" ]] || fail "second run not quiet: $out"
[[ "$(stat -c %i "$FILE")" == "$before" ]] || fail "second run rewrote the entry"
! "$SCRIPT" relative/lumo-app "$DIR" 2>/dev/null || fail "a relative path was accepted"
echo "desktop entry ok"
