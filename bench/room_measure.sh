#!/usr/bin/env bash
# The member's room, timed: the real app, headless, against the real stand-in service and its
# scripted performer (hana, alone on air), next to the ffmpeg program reading her stream in
# the same run. Each of RUNS runs (default 3) starts a fresh service and performer; the app
# logs the demo member in through the site's form, enters her room and says LINES lines
# (at most 4: she answers with four texts in turn, and each must be new on the screen).
# Milliseconds, from the app's transcript stamps:
#   tap to first picture   the touch on "チャットに入る" to the played stream's first decoded
#                          picture handed to the chat screen (the player's debug line)
#   ffmpeg first frame     ffmpeg's start to its exit after decoding one frame of her stream
#                          (over RTMPS, trusting only the local CA), as a member connects;
#                          it probes the stream for 2.5 s, one key frame interval and a half (its
#                          default is 5 s), and leaves the sound out (with it, it waits for more)
#   line to answer         the member's Enter to the end of the wait for her answer on the
#                          screen; it holds her scripted reply delay (REPLY_DELAY_MS)
#   line to answer, less delay  the same less that delay: both trips through the service,
#                          the app's handling and drawing, and the script's 20 ms polling
# Usage: bench/room_measure.sh <release build folder>
set -euo pipefail
BUILD="$(cd "${1:?usage: room_measure.sh <release build folder>}" && pwd)"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${RUNS:-3}"
LINES="${LINES:-4}"
APP="$BUILD/desktop/shell/lumo-app"
SERVICE="$BUILD/service/lumo-service"
export LUMO_CERTS="${LUMO_CERTS:-$ROOT/.local/certs}"
WAIT_MS=30000
# The scripted performer's wait before each answer (service/peers/scripted_performer.h); the
# script waits long enough after each answer that her minimum gap between answers never adds.
REPLY_DELAY_MS=1500
AFTER_ANSWER_MS=1700
# Her answers after her greeting, in the order she gives them.
ANSWERS=("うんうん、それで？" "ふふ、楽しいね" "それいいね！" "こんばんは！来てくれてありがとう♪")
((LINES >= 1 && LINES <= ${#ANSWERS[@]})) || { echo "room_measure: LINES must be 1 to ${#ANSWERS[@]}" >&2; exit 1; }
for tool in "$APP" "$SERVICE"; do [[ -x "$tool" ]] || { echo "room_measure: $tool is not built" >&2; exit 1; }; done
command -v ffmpeg >/dev/null || { echo "room_measure: ffmpeg missing (./dev setup)" >&2; exit 1; }

# shellcheck source=bench/measure_support.sh
source "$ROOT/bench/measure_support.sh"
WORK="$(mktemp -d)"
SERVICE_PID="" PEERS_PID=""
finish() {
  stop "$PEERS_PID"
  stop "$SERVICE_PID"
  if [[ -n "${KEEP:-}" ]]; then echo "room_measure: kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap finish EXIT


# The app's script: the form login as in the tour, her room from the room list, her greeting,
# then each line and her answer.
{
  member_login "$WAIT_MS"
  cat <<SCRIPT
web wait-text $WAIT_MS チャットに入る
web tap チャットに入る
wait $WAIT_MS element main_mc.view_mc
wait $WAIT_MS text いらっしゃい
sleep $AFTER_ANSWER_MS
SCRIPT
  for ((i = 0; i < LINES; ++i)); do
    printf 'tap main_mc.view_mc.footer_mc.speak_bt\nsleep 300\ntype line%d\nkey enter\nwait 10000 text %s\nsleep %d\n' \
      "$((i + 1))" "${ANSWERS[$i]}" "$AFTER_ANSWER_MS"
  done
} > "$WORK/room.txt"

entered=() peer=() answered=()
for run in $(seq "$RUNS"); do
  dir="$WORK/run-$run"
  mkdir -p "$dir"
  start_service room_measure "$dir"
  WEB="$(field web | tr -d '"')"
  RTMPS="$(field rtmps)"
  "$SERVICE" peers --port-file "$dir/ports.json" --member "" > "$dir/peers.log" 2>&1 &
  PEERS_PID=$!

  app_settings "$dir/data" > "$dir/settings.json"
  QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 timeout 180 \
    "$APP" --settings "$dir/settings.json" --script "$WORK/room.txt" --out "$dir" > "$dir/app.log" 2>&1 ||
    { echo "room_measure: app run $run failed; transcript:" >&2; tail -4 "$dir/transcript.txt" >&2 2>/dev/null || true; }
  t="$dir/transcript.txt"
  if [[ -s "$t" ]]; then
    # The touch itself (after the page was read for the button's place) to the first picture.
    e="$(awk '/line [0-9]+: web tap チャットに入る/ { w = 1; next }
              w && /touching the page at/ && !t { t = $1 }
              t && /played stream: first picture/ { print $1 - t; exit }' "$t")"
    [[ -n "$e" ]] && entered+=("$e")
    while read -r a; do answered+=("$a"); done < <(awk '
      /line [0-9]+: key enter/ { sent = $1; waiting = 0; next }
      sent != "" && /line [0-9]+: wait [0-9]+ text / { waiting = 1; next }
      waiting && /  ok$/ { print $1 - sent; sent = ""; waiting = 0 }' "$t")
  fi

  # The peer after the app has left: a member's connect, then one decoded frame of her stream.
  start="$(now_ms)"
  if timeout 30 ffmpeg -hide_banner -loglevel error -nostdin -rw_timeout 10000000 \
      -tls_verify 1 -ca_file "$LUMO_CERTS/ca.pem" -analyzeduration 2500000 -an \
      -rtmp_conn "N:16605 N:101 N:1 S:taro S:taro-demo-2001" \
      -i "rtmps://127.0.0.1:$RTMPS/pelm/101" -frames:v 1 -f null - > "$dir/ffmpeg.log" 2>&1; then
    peer+=("$(( $(now_ms) - start ))")
  else
    echo "room_measure: ffmpeg run $run read no frame:" >&2; tail -3 "$dir/ffmpeg.log" >&2
  fi

  stop "$PEERS_PID"; PEERS_PID=""
  stop "$SERVICE_PID"; SERVICE_PID=""
done

less_delay=()
for a in "${answered[@]}"; do less_delay+=("$((a - REPLY_DELAY_MS))"); done
list() { printf '%s\n' "$@" | grep .; }
row() { printf '%-28s %10s %8s %6s\n' "$1" "$2" "$3" "$4"; }
printf '\nthe member'"'"'s room (scripted performer hana), %d runs of %d lines, ms\n' "$RUNS" "$LINES"
row "figure" "median" "p95" "count"
row "app, tap to first picture" "$(list "${entered[@]}" | median)" "$(list "${entered[@]}" | p95)" "${#entered[@]}/$RUNS"
row "ffmpeg, start to 1st frame" "$(list "${peer[@]}" | median)" "$(list "${peer[@]}" | p95)" "${#peer[@]}/$RUNS"
row "app, line to answer" "$(list "${answered[@]}" | median)" "$(list "${answered[@]}" | p95)" "${#answered[@]}/$((RUNS * LINES))"
row "  less her ${REPLY_DELAY_MS} ms delay" "$(list "${less_delay[@]}" | median)" "$(list "${less_delay[@]}" | p95)" "${#less_delay[@]}/$((RUNS * LINES))"
