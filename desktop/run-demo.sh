#!/usr/bin/env bash
# ./dev run hands over here with the release build folder as $1. With a display the app
# opens in its phone window; without one a scripted tour runs headless and leaves its
# screenshots and transcript in "$1/tour/".
set -euo pipefail
BUILD="${1:?usage: run-demo.sh <release build folder>}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
APP="$BUILD/desktop/shell/lumo-app"
[[ -x "$APP" ]] || { echo "run-demo: $APP is not built" >&2; exit 1; }

# --- The stand-in service starts here (added with the service), before the app. ---

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$APP"
fi

TOUR="$BUILD/tour"
rm -rf "$TOUR"
mkdir -p "$TOUR"
status=0
QT_QPA_PLATFORM=offscreen "$APP" --script "$HERE/tour/start_screen.txt" --out "$TOUR" || status=$?
echo "run-demo: tour transcript: $TOUR/transcript.txt" >&2
ls "$TOUR"/*.png >&2 2>/dev/null || true
exit $status
