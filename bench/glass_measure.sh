#!/usr/bin/env bash
# Glass to glass: from the performer app's camera to the member app's screen. Two release
# apps run headless against the stand-in service, as their users would: the demo performer
# logs in through the site's performer page and goes on air; the demo member enters her room
# and takes SHOTS screenshots. Her camera is the synthetic one, whose white block sweeps the
# colour bars once every 4000 ms of wall time (desktop/media/test_picture.h);
# bench/glass_frame_reader reads from each screenshot when the picture it shows was drawn
# (modulo 4000 ms), and the screenshot's own wall time is its file's time less the time the
# app took from the grab to the written file (the transcript's stamps from the command to
# its "wrote" line, less the reading back of the file, which the reader times on the same file). Each latency holds
# the capture interval (8 frames a second), H.264 on her worker thread, RTMPS through the
# service's relay, decoding and drawing on his side.
# Usage: bench/glass_measure.sh <release build folder>
set -euo pipefail
BUILD="$(cd "${1:?usage: glass_measure.sh <release build folder>}" && pwd)"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SHOTS="${SHOTS:-12}"
APP="$BUILD/desktop/shell/lumo-app"
SERVICE="$BUILD/service/lumo-service"
READER="$BUILD/bench/glass_frame_reader"
export LUMO_CERTS="${LUMO_CERTS:-$ROOT/.local/certs}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
WAIT_MS=30000
for tool in "$APP" "$SERVICE" "$READER"; do [[ -x "$tool" ]] || { echo "glass_measure: $tool is not built" >&2; exit 1; }; done

# shellcheck source=bench/measure_support.sh
source "$ROOT/bench/measure_support.sh"
WORK="$(mktemp -d)"
SERVICE_PID="" PERFORMER_PID=""
stop() {
  local pid="$1"
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
finish() {
  stop "$PERFORMER_PID"
  stop "$SERVICE_PID"
  if [[ -n "${KEEP:-}" ]]; then echo "glass_measure: kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap finish EXIT

mkdir -p "$WORK/performer" "$WORK/member"
start_service glass_measure "$WORK"
app_settings "$WORK/performer/data" > "$WORK/performer/settings.json"
app_settings "$WORK/member/data" > "$WORK/member/settings.json"

# She goes on air and stays until her last member has left (her automatic logout).
cat > "$WORK/performer.txt" <<SCRIPT
web wait-text $WAIT_MS ようこそ
web tap 出演者の方はこちら
web wait-text $WAIT_MS 出演者ログイン
web tap-css input[name=id]
web type hana
web tap-css input[name=pass]
web type hana-demo-101
web tap-css button[type=submit]
web wait-text $WAIT_MS チャットを開始
web tap チャットを開始
wait $WAIT_MS element main_mc.pview_mc
wait $WAIT_MS text 準備でき次第お仕事開始を押して下さい
tap main_mc.pview_mc.start_mc.start_bt
wait $WAIT_MS text お仕事開始。頑張って下さいね♪
log she is on air
wait 180000 text ログアウトしました。
SCRIPT
{
  member_login "$WAIT_MS"
  cat <<SCRIPT
web wait-text $WAIT_MS チャットに入る
web tap チャットに入る
wait $WAIT_MS element main_mc.view_mc
sleep 4000
SCRIPT
  for ((i = 1; i <= SHOTS; ++i)); do printf 'screenshot g-%d.png\nsleep 650\n' "$i"; done
  printf 'key back\nwait 5000 element main_mc.view_mc.menuTab\ntap main_mc.view_mc.menuTab.ok_bt\nwait %d text ログアウトしました。\n' "$WAIT_MS"
} > "$WORK/member.txt"

timeout 300 "$APP" --settings "$WORK/performer/settings.json" --script "$WORK/performer.txt" --out "$WORK/performer" \
  > "$WORK/performer/app.log" 2>&1 &
PERFORMER_PID=$!
for _ in $(seq 600); do
  grep -q "she is on air" "$WORK/performer/transcript.txt" 2>/dev/null && break
  kill -0 "$PERFORMER_PID" 2>/dev/null || break
  sleep 0.1
done
grep -q "she is on air" "$WORK/performer/transcript.txt" 2>/dev/null ||
  { echo "glass_measure: the performer did not go on air:" >&2; tail -5 "$WORK/performer/transcript.txt" >&2; exit 1; }
timeout 240 "$APP" --settings "$WORK/member/settings.json" --script "$WORK/member.txt" --out "$WORK/member" \
  > "$WORK/member/app.log" 2>&1 ||
  { echo "glass_measure: the member's run failed:" >&2; tail -5 "$WORK/member/transcript.txt" >&2; exit 1; }

# Per screenshot: the grab's wall time (the file's time less grab-to-written), and the
# drawing time its picture shows.
latencies=()
t="$WORK/member/transcript.txt"
for ((i = 1; i <= SHOTS; ++i)); do
  shot="$WORK/member/g-$i.png"
  [[ -s "$shot" ]] || continue
  took="$(awk -v name="g-$i.png" '$0 ~ ": screenshot " name "$" { at = $1; next } at != "" && /wrote / { print $1 - at; exit }' "$t")"
  written="$(stat -c %.3Y "$shot" | tr -d .)"
  read -r drawn load < <("$READER" "$shot" 2>/dev/null)
  [[ -n "$took" && "$drawn" != none ]] || continue
  grab=$((written - (took - load)))
  latencies+=("$(( ((grab % 4000) - drawn + 8000) % 4000 ))")
  [[ -n "${VERBOSE:-}" ]] && echo "g-$i: took $took (read back $load) written $written drawn $drawn -> ${latencies[-1]}" >&2
done
list() { printf '%s\n' "$@" | grep .; }
printf '\nglass to glass, her camera to his screen (synthetic camera, 640 x 480 at 8 fps), ms\n'
printf '%-28s %10s %8s %6s\n' "figure" "median" "p95" "count"
printf '%-28s %10s %8s %6s\n' "camera to member's screen" "$(list "${latencies[@]}" | median)" \
  "$(list "${latencies[@]}" | p95)" "${#latencies[@]}/$SHOTS"
