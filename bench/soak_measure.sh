#!/usr/bin/env bash
# A long evening in one room: the real apps, headless, against the stand-in service. The
# demo performer's app logs in through the site's performer page and goes on air; the demo
# member's app logs in through the site's form and enters her room; then MEMBERS scripted
# members (default 50, accounts of a seed made here, each with plenty of points) come in and
# chat together at RATE lines a second (default 20; lines and every third turn a stamp) for
# DURATION seconds (default 1800). Every 10 s the resident memory (VmRSS, and its anonymous
# part RssAnon) and CPU time of each app's own process (not its web engine's helpers) are
# read from /proc. At the end:
#   memory       VmRSS at the start of the last WINDOW seconds (default 1200, or the whole run
#                when shorter) and at the end, and the growth between (goal: under 10 MB);
#                the same for RssAnon, the heap and stacks without the mapped files (the
#                libraries' pages, which the kernel drops and reads again as memory is short)
#   CPU          % of one core over 1-minute windows, mean and max (goal: member under 30 %)
#   lines        the members' public lines as the peers count them sent, and as the member
#                app's line writer took them into the log (kept or scrolled off since: the
#                log keeps 40), from its stay-end debug line
#   frames       the member app's player: pictures received, decoded, shown, dropped, and
#                the longest decoder queue (a backlog shows there), from its stay-end line
# Usage: bench/soak_measure.sh <release build folder>   (KEEP=1 keeps the run's folder)
set -euo pipefail
BUILD="$(cd "${1:?usage: soak_measure.sh <release build folder>}" && pwd)"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DURATION="${DURATION:-1800}"
MEMBERS="${MEMBERS:-50}"
RATE="${RATE:-20}"
WINDOW="${WINDOW:-1200}"
SAMPLE_S=10
APP="$BUILD/desktop/shell/lumo-app"
SERVICE="$BUILD/service/lumo-service"
export LUMO_CERTS="${LUMO_CERTS:-$ROOT/.local/certs}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
WAIT_MS=30000
# The member app stays this long past the run, so the peers' last lines reach him first.
SETTLE_S=20
((DURATION >= 60 && MEMBERS >= 1 && RATE >= 1)) || { echo "soak_measure: DURATION >= 60, MEMBERS and RATE >= 1" >&2; exit 1; }
((WINDOW > DURATION)) && WINDOW=$DURATION
GAP_MS=$((MEMBERS * 1000 / RATE))
# Turns enough for the run, so nobody leaves before it ends.
TURNS=$((DURATION * 1000 / GAP_MS + 20))
((TURNS <= 1000)) || TURNS=1000
for tool in "$APP" "$SERVICE"; do [[ -x "$tool" ]] || { echo "soak_measure: $tool is not built" >&2; exit 1; }; done
command -v jq >/dev/null || { echo "soak_measure: jq missing (./dev setup)" >&2; exit 1; }

# shellcheck source=bench/measure_support.sh
source "$ROOT/bench/measure_support.sh"
WORK="$(mktemp -d)"
SERVICE_PID="" PERFORMER_PID="" MEMBER_PID="" PEERS_PID=""
finish() {
  stop "$PEERS_PID"
  stop "$MEMBER_PID"
  stop "$PERFORMER_PID"
  stop "$SERVICE_PID"
  if [[ -n "${KEEP:-}" ]]; then echo "soak_measure: kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap finish EXIT
# waits_for FILE TEXT SECONDS PID: whether FILE came to hold TEXT while PID ran.
waits_for() {
  for _ in $(seq $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$4" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$2" "$1" 2>/dev/null
}

# The demo accounts, every member with plenty of points, and the soak's members after them.
jq --argjson n "$MEMBERS" '.members |= (map(.points = 1000000) + [range(1; $n + 1) as $i |
    {code: (3000 + $i), id: "soak\($i)", password: "soak\($i)-demo-\(3000 + $i)", handle: "会員\($i)",
     points: 1000000, freeMinutes: 0}])' "$ROOT/service/demo_seed.json" > "$WORK/seed.json"
# A room big enough for them all; cheap password hashes, since fifty log in at once.
echo "{\"maxRoomMembers\": $((MEMBERS + 10)), \"lowPasswordCost\": true}" > "$WORK/service-settings.json"
mkdir -p "$WORK/performer" "$WORK/member"
start_service soak_measure "$WORK" --seed "$WORK/seed.json" --settings "$WORK/service-settings.json"
app_settings "$WORK/performer/data" > "$WORK/performer/settings.json"
app_settings "$WORK/member/data" > "$WORK/member/settings.json"

{
  performer_on_air "$WAIT_MS"
  script_sleep $((DURATION + SETTLE_S + 120))
} > "$WORK/performer.txt"
{
  member_login "$WAIT_MS"
  cat <<SCRIPT
web wait-text $WAIT_MS チャットに入る
web tap チャットに入る
wait $WAIT_MS element main_mc.view_mc
log he is in her room
SCRIPT
  script_sleep $((DURATION + SETTLE_S))
  printf 'key back\nwait 5000 element main_mc.view_mc.menuTab\ntap main_mc.view_mc.menuTab.ok_bt\nwait %d text ログアウトしました。\n' "$WAIT_MS"
} > "$WORK/member.txt"

"$APP" --settings "$WORK/performer/settings.json" --script "$WORK/performer.txt" --out "$WORK/performer" \
  > "$WORK/performer/app.log" 2>&1 &
PERFORMER_PID=$!
waits_for "$WORK/performer/transcript.txt" "she is on air" 120 "$PERFORMER_PID" ||
  { echo "soak_measure: the performer did not go on air:" >&2; tail -5 "$WORK/performer/transcript.txt" >&2; exit 1; }
"$APP" --settings "$WORK/member/settings.json" --script "$WORK/member.txt" --out "$WORK/member" \
  > "$WORK/member/app.log" 2>&1 &
MEMBER_PID=$!
waits_for "$WORK/member/transcript.txt" "he is in her room" 120 "$MEMBER_PID" ||
  { echo "soak_measure: the member did not enter her room:" >&2; tail -5 "$WORK/member/transcript.txt" >&2; exit 1; }

cast=()
for ((i = 1; i <= MEMBERS; ++i)); do cast+=(--member "soak$i"); done
"$SERVICE" peers --port-file "$WORK/ports.json" --seed "$WORK/seed.json" --performer "" "${cast[@]}" \
  --lines "$TURNS" --gap-ms "$GAP_MS" > "$WORK/peers.log" 2>&1 &
PEERS_PID=$!
echo "soak_measure: $MEMBERS members at $RATE lines/s for $DURATION s (load average $(cut -d' ' -f1-3 /proc/loadavg))" >&2

# Seconds since the start, then VmRSS and RssAnon (kB) and CPU ticks (utime + stime) of each app.
rss() { awk '/^VmRSS:/ { r = $2 } /^RssAnon:/ { a = $2 } END { print r + 0, a + 0 }' "/proc/$1/status" 2>/dev/null || echo 0 0; }
ticks() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | awk '{ print $12 + $13 }' || echo 0; }
start="$(date +%s)"
for ((t = 0; t <= DURATION; t += SAMPLE_S)); do
  while (($(date +%s) < start + t)); do sleep 0.2; done
  kill -0 "$MEMBER_PID" 2>/dev/null || { echo "soak_measure: the member app ended at ${t} s" >&2; break; }
  kill -0 "$PERFORMER_PID" 2>/dev/null || { echo "soak_measure: the performer app ended at ${t} s" >&2; break; }
  echo "$t $(rss "$MEMBER_PID") $(ticks "$MEMBER_PID") $(rss "$PERFORMER_PID") $(ticks "$PERFORMER_PID")" >> "$WORK/samples.txt"
done
LOAD="$(cut -d' ' -f1-3 /proc/loadavg)"

# The peers stop and count what they sent; then the member leaves and his app tells its counts.
kill "$PEERS_PID" 2>/dev/null || true
wait "$PEERS_PID" 2>/dev/null || true
PEERS_PID=""
for _ in $(seq $(((SETTLE_S + 60) * 10))); do kill -0 "$MEMBER_PID" 2>/dev/null || break; sleep 0.1; done
stop "$MEMBER_PID"; MEMBER_PID=""
stop "$PERFORMER_PID"; PERFORMER_PID=""

t="$WORK/member/transcript.txt"
sent="$(sed -n 's/.*peers: \([0-9]*\) chat lines sent.*/\1/p' "$WORK/peers.log" | tail -1)"
read -r written public < <(sed -n 's/.*chat log at stay end: \([0-9]*\) lines written, \([0-9]*\) of them.*/\1 \2/p' "$t" | tail -1) || true
read -r received decoded shown dropped queue < <(sed -n \
  's/.*played stream at stay end: \([0-9]*\) pictures received, \([0-9]*\) decoded, \([0-9]*\) shown, \([0-9]*\) dropped, decoder queue at most \([0-9]*\).*/\1 \2 \3 \4 \5/p' \
  "$t" | tail -1) || true
refused="$(grep -ci "refused" "$WORK/peers.log" || true)"

# Memory from the first sample of the window to the last; CPU over whole minutes.
HZ="$(getconf CLK_TCK)"
memory() {  # column of VmRSS
  awk -v c="$1" -v from=$((DURATION - WINDOW)) '$1 >= from && first == "" { first = $c } { last = $c }
    END { printf "%.1f %.1f %+.1f\n", first / 1024, last / 1024, (last - first) / 1024 }' "$WORK/samples.txt"
}
cpu() {  # column of ticks
  awk -v c="$1" -v hz="$HZ" -v step=$((60 / SAMPLE_S)) '{ v[NR] = $c; s[NR] = $1 }
    END { for (i = 1; i + step <= NR; i += step) { p = (v[i + step] - v[i]) / hz / (s[i + step] - s[i]) * 100; sum += p; n++; if (p > max) max = p }
          if (n == 0) print "- -"; else printf "%.1f %.1f\n", sum / n, max }' "$WORK/samples.txt"
}
read -r m0 m1 mg < <(memory 2)
read -r p0 p1 pg < <(memory 5)
read -r ma0 ma1 mag < <(memory 3)
read -r pa0 pa1 pag < <(memory 6)
read -r mc mx < <(cpu 4)
read -r pc px < <(cpu 7)
row() { printf '%-34s %12s %12s %s\n' "$1" "$2" "$3" "${4:-}"; }
printf '\nsoak: %d members at %d lines/s for %d s in her room; load average at the end %s\n' "$MEMBERS" "$RATE" "$DURATION" "$LOAD"
row "figure" "member app" "performer" "goal"
row "VmRSS at $((DURATION - WINDOW)) s, MiB" "$m0" "$p0"
row "VmRSS at the end, MiB" "$m1" "$p1"
row "growth over the last $WINDOW s, MiB" "$mg" "$pg" "< 10 each"
row "RssAnon at $((DURATION - WINDOW)) s / end, MiB" "$ma0 / $ma1" "$pa0 / $pa1"
row "RssAnon growth, MiB" "$mag" "$pag"
row "CPU % of a core, 1-min mean" "$mc" "$pc" "member < 30"
row "CPU % of a core, 1-min max" "$mx" "$px"
row "public lines sent (peers)" "${sent:--}" ""
row "lines shown (public / all written)" "${public:--} / ${written:--}" "" "public = sent"
row "pictures received / decoded" "${received:--} / ${decoded:--}" ""
row "pictures shown / dropped" "${shown:--} / ${dropped:--}" ""
row "decoder queue, longest" "${queue:--}" "" "no backlog (far below 112)"
row "peers' refused connects" "$refused" "" "0"
