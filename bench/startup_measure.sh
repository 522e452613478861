#!/usr/bin/env bash
# Start-up to the top page, and to the member page after an automatic login: the real app, headless, against the real stand-in service, next
# to headless Chromium loading the same page from the same service in the same run, over the
# same TLS (Chromium trusts the local test CA through an NSS database of its own, never by
# ignoring certificate errors). Each program starts fresh (new data folder, new profile);
# the table gives the median of RUNS runs (default 5) in milliseconds:
#   app, page shown   process start to the end of its wait for the top page's text (the
#                     transcript's time stamp of the wait's end, counted from the script's
#                     start, plus the time from process start to the script's start, as the
#                     transcript file's creation tells it)
#   app, screenshot   process start to its screenshot of that page written
#   chromium          process start to its screenshot of the page written
# Usage: bench/startup_measure.sh <release build folder>
set -euo pipefail
BUILD="$(cd "${1:?usage: startup_measure.sh <release build folder>}" && pwd)"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${RUNS:-5}"
APP="$BUILD/desktop/shell/lumo-app"
SERVICE="$BUILD/service/lumo-service"
export LUMO_CERTS="${LUMO_CERTS:-$ROOT/.local/certs}"
TOP_TEXT="ようこそ"
WAIT_MS=30000
for tool in "$APP" "$SERVICE"; do [[ -x "$tool" ]] || { echo "startup_measure: $tool is not built" >&2; exit 1; }; done
for tool in chromium certutil; do command -v "$tool" >/dev/null || { echo "startup_measure: $tool missing (./dev setup)" >&2; exit 1; }; done

# shellcheck source=bench/measure_support.sh
source "$ROOT/bench/measure_support.sh"
WORK="$(mktemp -d)"
SERVICE_PID=""
finish() {
  if [[ -n "$SERVICE_PID" ]]; then
    kill "$SERVICE_PID" 2>/dev/null || true
    wait "$SERVICE_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap finish EXIT

# A file's modification (or birth) time in Unix milliseconds.
mtime_ms() { stat -c %.3Y "$1" | tr -d .; }
birth_ms() {
  local b
  b="$(stat -c %.3W "$1" | tr -d .)"
  [[ "$b" =~ ^[0-9]+$ && "$b" != 0 ]] && echo "$b" || echo ""
}

# The service on free loopback ports.
start_service startup_measure "$WORK"
WEB="$(field web | tr -d '"')"

# The app only waits for the page it opens by itself, then photographs it.
printf 'web wait-text %d %s\nscreenshot top.png\n' "$WAIT_MS" "$TOP_TEXT" > "$WORK/top.txt"

# Chromium's trust: an NSS database in its own home holding the local CA.
export CHROME_HOME="$WORK/chromium-home"
mkdir -p "$CHROME_HOME/.pki/nssdb"
certutil -d "sql:$CHROME_HOME/.pki/nssdb" -N --empty-password
certutil -d "sql:$CHROME_HOME/.pki/nssdb" -A -n "Lumo local test CA" -t "C,," -i "$LUMO_CERTS/ca.pem"
CHROMIUM_FLAGS=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --window-size=1080,1920)
[[ $(id -u) -eq 0 ]] && CHROMIUM_FLAGS+=(--no-sandbox)

# The page must really load over the trusted TLS, not an error page: checked once, untimed.
HOME="$CHROME_HOME" timeout 60 chromium "${CHROMIUM_FLAGS[@]}" --user-data-dir="$WORK/chromium-check" \
  --dump-dom "$WEB/" > "$WORK/check.html" 2> "$WORK/check.log" || true
grep -q "$TOP_TEXT" "$WORK/check.html" ||
  { echo "startup_measure: chromium did not load $WEB/ (TLS trust?):" >&2; tail -5 "$WORK/check.log" >&2; exit 1; }

app_shown=() app_shot=() browser_shot=()
for run in $(seq "$RUNS"); do
  dir="$WORK/app-$run"
  mkdir -p "$dir"
  app_settings "$dir/data" > "$dir/settings.json"
  start="$(now_ms)"
  QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 timeout $((WAIT_MS / 1000 + 30)) \
    "$APP" --settings "$dir/settings.json" --script "$WORK/top.txt" --out "$dir" > "$dir/app.log" 2>&1 || true
  if [[ -s "$dir/top.png" ]]; then
    app_shot+=("$(( $(mtime_ms "$dir/top.png") - start ))")
    # The stamp of the "ok" after the wait's line: ms since the script started.
    waited="$(awk '/line 1: web wait-text/ { w = 1; next } w && /  ok$/ { print $1; exit }' "$dir/transcript.txt")"
    script_start="$(birth_ms "$dir/transcript.txt")"
    [[ -n "$waited" && -n "$script_start" ]] && app_shown+=("$(( script_start - start + waited ))")
  else
    echo "startup_measure: app run $run did not show the top page; transcript:" >&2
    tail -3 "$dir/transcript.txt" >&2 2>/dev/null || true
  fi

  profile="$WORK/chromium-$run"
  start="$(now_ms)"
  HOME="$CHROME_HOME" timeout 60 chromium "${CHROMIUM_FLAGS[@]}" --user-data-dir="$profile" \
    --screenshot="$profile.png" "$WEB/" > "$profile.log" 2>&1 || true
  if [[ -s "$profile.png" ]]; then
    browser_shot+=("$(( $(mtime_ms "$profile.png") - start ))")
  else
    echo "startup_measure: chromium run $run wrote no screenshot" >&2
  fi
done

# After an automatic login: one untimed run logs the demo member in through the site's form
# as a user does (the app saves the login); each timed run starts on a copy of that data
# folder, and the app's first page is the automatic login, which ends on the member page.
MEMBER_TEXT="保有ポイント"
member_login "$WAIT_MS" > "$WORK/login.txt"
printf 'web wait-text %d %s\nscreenshot member.png\n' "$WAIT_MS" "$MEMBER_TEXT" > "$WORK/member.txt"
login_dir="$WORK/login"
mkdir -p "$login_dir"
sed "s|\"dataDir\": \"[^\"]*\"|\"dataDir\": \"$login_dir/data\"|" "$WORK/app-1/settings.json" > "$login_dir/settings.json"
QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 timeout 120 \
  "$APP" --settings "$login_dir/settings.json" --script "$WORK/login.txt" --out "$login_dir" > "$login_dir/app.log" 2>&1 ||
  { echo "startup_measure: the member login run failed; transcript:" >&2; tail -3 "$login_dir/transcript.txt" >&2; }
member_shown=() member_shot=() browser_member=()
for run in $(seq "$RUNS"); do
  dir="$WORK/member-$run"
  mkdir -p "$dir"
  cp -a "$login_dir/data" "$dir/data"
  sed "s|\"dataDir\": \"[^\"]*\"|\"dataDir\": \"$dir/data\"|" "$login_dir/settings.json" > "$dir/settings.json"
  start="$(now_ms)"
  QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 timeout $((WAIT_MS / 1000 + 30)) \
    "$APP" --settings "$dir/settings.json" --script "$WORK/member.txt" --out "$dir" > "$dir/app.log" 2>&1 || true
  if [[ -s "$dir/member.png" ]]; then
    member_shot+=("$(( $(mtime_ms "$dir/member.png") - start ))")
    waited="$(awk '/line 1: web wait-text/ { w = 1; next } w && /  ok$/ { print $1; exit }' "$dir/transcript.txt")"
    script_start="$(birth_ms "$dir/transcript.txt")"
    [[ -n "$waited" && -n "$script_start" ]] && member_shown+=("$(( script_start - start + waited ))")
  fi
  # The peer opens the same automatic login page (the demo member's local-only password).
  profile="$WORK/chromium-member-$run"
  start="$(now_ms)"
  HOME="$CHROME_HOME" timeout 60 chromium "${CHROMIUM_FLAGS[@]}" --user-data-dir="$profile" --screenshot="$profile.png" \
    "$WEB/account/auto_login.html?webview=android&id=taro&pass=taro-demo-2001" > "$profile.log" 2>&1 || true
  [[ -s "$profile.png" ]] && browser_member+=("$(( $(mtime_ms "$profile.png") - start ))")
done

row() { printf '%-20s %10s %8s\n' "$1" "$2" "$3"; }
printf '\nstart-up to the top page (%s), median of %d runs\n' "$WEB/" "$RUNS"
row "program" "median ms" "shown"
row "app, page shown" "$(printf '%s\n' "${app_shown[@]}" | grep . | median)" "${#app_shown[@]}/$RUNS"
row "app, screenshot" "$(printf '%s\n' "${app_shot[@]}" | grep . | median)" "${#app_shot[@]}/$RUNS"
row "chromium" "$(printf '%s\n' "${browser_shot[@]}" | grep . | median)" "${#browser_shot[@]}/$RUNS"
printf '\nstart-up to the member page after an automatic login, median of %d runs\n' "$RUNS"
row "program" "median ms" "shown"
row "app, page shown" "$(printf '%s\n' "${member_shown[@]}" | grep . | median)" "${#member_shown[@]}/$RUNS"
row "app, screenshot" "$(printf '%s\n' "${member_shot[@]}" | grep . | median)" "${#member_shot[@]}/$RUNS"
row "chromium" "$(printf '%s\n' "${browser_member[@]}" | grep . | median)" "${#browser_member[@]}/$RUNS"
