#!/usr/bin/env bash
# Installs lumo-app.desktop into an applications folder so that links of the service's
# scheme (orvencast://…) open the built app, which gets the link as its first argument.
# Rewrites the file only when its text changes; quiet unless something fails.
#   install-desktop-entry.sh <absolute path of lumo-app> <applications folder>
set -euo pipefail
APP="${1:?usage: install-desktop-entry.sh <lumo-app> <applications folder>}"
DIR="${2:?usage: install-desktop-entry.sh <lumo-app> <applications folder>}"
SCHEME="x-scheme-handler/orvencast"
[[ "$APP" == /* ]] || { echo "install-desktop-entry: $APP is not an absolute path" >&2; exit 1; }

# Exec quoting of the desktop entry format: the path in double quotes, with ", `, $ and \
# escaped by a backslash, and every backslash doubled once more for the string value.
quoted="$(printf '%s' "$APP" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')"
ENTRY="[Desktop Entry]
Type=Application
Name=Lumo
Comment=Live video chat
Exec=\"$quoted\" %u
Terminal=false
NoDisplay=true
Categories=Network;Chat;
MimeType=$SCHEME;
"
mkdir -p "$DIR"
FILE="$DIR/lumo-app.desktop"
if [[ ! -f "$FILE" || "$(cat "$FILE"; printf x)" != "${ENTRY}x" ]]; then
  printf '%s' "$ENTRY" > "$FILE.tmp"
  mv "$FILE.tmp" "$FILE"
fi
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$DIR" 2>/dev/null || true; fi
if command -v xdg-mime >/dev/null && [[ "$(xdg-mime query default "$SCHEME" 2>/dev/null)" != "lumo-app.desktop" ]]; then
  xdg-mime default lumo-app.desktop "$SCHEME" >/dev/null 2>&1 || echo "install-desktop-entry: xdg-mime could not register $SCHEME" >&2
fi
