#!/usr/bin/env bash
# How long a hostile room client holds each app's event loop. Two release apps run headless
# against the stand-in service, as their users would: the demo member logs in through the
# site's form and enters the room of the scripted performer (hana, 101); the demo performer
# sakura logs in through the site's performer page and goes on air in her own room (102),
# where a scripted member (kenta) chats all along so that her room stays open. Both apps
# run with LUMO_MEASURE_LOOP (desktop/media/loop_lag.h): each second, the longest a 10 ms
# timer on the UI thread ran late. Then the scripted hostile member (`peers --hostile`: the
# named, bounded steps of service/peers/hostile_steps.h, one every 2 s) attacks the member's
# room, and after AFTER_S seconds hers. For each app:
#   longest stall        before its attack (BASELINE_S seconds, default 20), during it (the
#                        hostile peer's start to its end) and after (AFTER_S, default 20)
#   seconds over 100 ms  how many seconds of each phase had a stall over 100 ms (goal: none)
#   step running         for the attack's longest stall and each stall over 100 ms: the
#                        step that was running (the last step the hostile peer had sent
#                        when the stall began, by the moments its log lines came;
#                        "entering" before the first), with when it began and how long
# About two and a half minutes. Usage: bench/hostile_measure.sh <release build folder>   (KEEP=1 keeps the run's folder)
set -euo pipefail
BUILD="$(cd "${1:?usage: hostile_measure.sh <release build folder>}" && pwd)"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BASELINE_S="${BASELINE_S:-20}"
AFTER_S="${AFTER_S:-20}"
STALL_MS=100
APP="$BUILD/desktop/shell/lumo-app"
SERVICE="$BUILD/service/lumo-service"
export LUMO_CERTS="${LUMO_CERTS:-$ROOT/.local/certs}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
WAIT_MS=30000
for tool in "$APP" "$SERVICE"; do [[ -x "$tool" ]] || { echo "hostile_measure: $tool is not built" >&2; exit 1; }; done

# shellcheck source=bench/measure_support.sh
source "$ROOT/bench/measure_support.sh"
WORK="$(mktemp -d)"
SERVICE_PID="" HANA_PID="" MEMBER_PID="" PERFORMER_PID="" KENTA_PID="" HOSTILE_PID=""
finish() {
  stop "$HOSTILE_PID"
  stop "$KENTA_PID"
  stop "$PERFORMER_PID"
  stop "$MEMBER_PID"
  stop "$HANA_PID"
  stop "$SERVICE_PID"
  if [[ -n "${KEEP:-}" ]]; then echo "hostile_measure: kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap finish EXIT
fail() { fail_showing hostile_measure "$1" member performer; }
# Each line of the input with the system clock in ms when it came.
stamp_lines() { while IFS= read -r line; do printf '%s %s\n' "$((${EPOCHREALTIME//[.,]/} / 1000))" "$line"; done; }
# Both apps stay until they are stopped.
stay() { for _ in $(seq 10); do echo "sleep 60000"; done; }
# peers ARGS...: scripted people of the stand-in service.
peers() { "$SERVICE" peers --port-file "$WORK/ports.json" "$@"; }

mkdir -p "$WORK/member" "$WORK/performer"
start_service hostile_measure "$WORK"
app_settings "$WORK/member/data" > "$WORK/member/settings.json"
app_settings "$WORK/performer/data" > "$WORK/performer/settings.json"

peers --member "" > "$WORK/hana.log" 2>&1 &
HANA_PID=$!
wait_for 30 "$WORK/hana.log" "is on air" || fail "the scripted performer did not go on air"
# The member first, while hers is the only room on air.
{
  member_login "$WAIT_MS"
  printf 'web wait-text %d チャットに入る\nweb tap チャットに入る\nwait %d element main_mc.view_mc\n' "$WAIT_MS" "$WAIT_MS"
  printf 'wait %d text いらっしゃい\nlog he is in her room\n' "$WAIT_MS"
  stay
} > "$WORK/member.txt"
LUMO_MEASURE_LOOP="$WORK/member.loop" "$APP" --settings "$WORK/member/settings.json" --script "$WORK/member.txt" \
  --out "$WORK/member" > "$WORK/member/app.log" 2>&1 &
MEMBER_PID=$!
wait_for 120 "$WORK/member/transcript.txt" "he is in her room" || fail "the member did not enter her room"
{
  performer_on_air "$WAIT_MS" sakura sakura-demo-102
  printf 'wait 60000 text けんたさんが入室。\nlog kenta is in\n'
  stay
} > "$WORK/performer.txt"
LUMO_MEASURE_LOOP="$WORK/performer.loop" "$APP" --settings "$WORK/performer/settings.json" \
  --script "$WORK/performer.txt" --out "$WORK/performer" > "$WORK/performer/app.log" 2>&1 &
PERFORMER_PID=$!
wait_for 120 "$WORK/performer/transcript.txt" "she is on air" || fail "the performer did not go on air"
peers --performer "" --room 102 --member kenta:chatter --lines 40 > "$WORK/kenta.log" 2>&1 &
KENTA_PID=$!
wait_for 60 "$WORK/performer/transcript.txt" "kenta is in" || fail "kenta did not come into her room"
[[ -s "$WORK/member.loop" && -s "$WORK/performer.loop" ]] || fail "an app wrote no loop lines"
echo "hostile_measure: both apps ready (load average $(cut -d' ' -f1-3 /proc/loadavg))" >&2

# attack ROOM SIDE: the hostile member in ROOM, his log lines stamped in $WORK/SIDE.hostile;
# the attack's start and end (ms) in $WORK/SIDE.attack.
attack() {
  local start end
  start="$(now_ms)"
  peers --performer "" --room "$1" --hostile > >(stamp_lines > "$WORK/$2.hostile") 2>&1 &
  HOSTILE_PID=$!
  for _ in $(seq 1500); do kill -0 "$HOSTILE_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$HOSTILE_PID" 2>/dev/null && fail "the hostile member in room $1 keeps going"
  wait "$HOSTILE_PID" || true
  HOSTILE_PID=""
  end="$(now_ms)"
  echo "$start $end" > "$WORK/$2.attack"
  sleep 0.5  # the stamping's last lines
  [[ "$(grep -c 'hostile step [a-z-]*: [1-9][0-9]* sent' "$WORK/$2.hostile")" == 11 ]] ||
    fail "the hostile member in room $1 did not take every step: $(tail -3 "$WORK/$2.hostile")"
}
sleep "$BASELINE_S"
attack 101 member
sleep "$AFTER_S"
attack 102 performer
sleep "$AFTER_S"
sleep 1.5  # the loop lines of the last second
for pid in "$MEMBER_PID" "$PERFORMER_PID"; do kill -0 "$pid" 2>/dev/null || fail "an app ended during the run"; done
LOAD="$(cut -d' ' -f1-3 /proc/loadavg)"
stop "$KENTA_PID"; KENTA_PID=""
stop "$PERFORMER_PID"; PERFORMER_PID=""
stop "$MEMBER_PID"; MEMBER_PID=""

# report SIDE TITLE: the table of one app's loop lines around its attack.
report() {
  local start end
  read -r start end < "$WORK/$1.attack"
  printf '\n%s: attacked for %.1f s; stalls of its event loop, ms\n' "$2" "$(awk -v d=$((end - start)) 'BEGIN { print d / 1000 }')"
  awk -v start="$start" -v end="$end" -v base=$((BASELINE_S * 1000)) -v after=$((AFTER_S * 1000)) -v limit="$STALL_MS" '
    FILENAME ~ /hostile$/ { if ($2 == "hostile" && $3 == "step") { at[++n] = $1; step[n] = substr($4, 1, length($4) - 1) } next }
    {
      wall = $1; late = $2
      if (wall < start - base || wall > end + after) next
      phase = wall < start ? "before" : wall <= end ? "during" : "after"
      seconds[phase]++
      began = $4 - late
      running = phase != "during" ? "-" : "entering"
      if (phase == "during") for (i = 1; i <= n; ++i) if (at[i] <= began + 50) running = step[i]
      if (late > longest[phase] || !(phase in longest)) { longest[phase] = late; during[phase] = running }
      if (late <= limit) next
      over[phase]++
      stalls[++s] = sprintf("  %-8s %+9.1f s %9d   %s", phase, (began - start) / 1000, late, running)
    }
    END {
      printf "  %-8s %14s %20s %8s   %s\n", "phase", "longest stall", "seconds over " limit " ms", "seconds", "step running at the longest"
      split("before during after", order, " ")
      for (k = 1; k <= 3; ++k) { p = order[k]; printf "  %-8s %14d %20d %8d   %s\n", p, longest[p], over[p], seconds[p], during[p] }
      if (s == 0) { print "  no stall over " limit " ms"; exit }
      printf "  stalls over %d ms:\n  %-8s %11s %9s   %s\n", limit, "phase", "began", "ms", "step running"
      for (i = 1; i <= s; ++i) print stalls[i]
    }' "$WORK/$1.hostile" "$WORK/$1.loop"
  printf '  steps sent (from the attack'"'"'s start, s):'
  awk -v start="$start" '$2 == "hostile" && $3 == "step" { printf " %s %.1f", substr($4, 1, length($4) - 1), ($1 - start) / 1000 }' \
    "$WORK/$1.hostile"
  printf '\n'
}
printf '\nhostile member: 11 steps, one every 2 s, in each room in turn; load average at the end %s\n' "$LOAD"
report member "member app in the scripted performer's room (101)"
report performer "performer app on air in her room (102)"
