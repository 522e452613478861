#!/usr/bin/env bash
# Glass to glass: how old the performer's live picture is when it reaches the member's
# screen. Two release apps run headless against the stand-in service, as their users would:
# the demo performer logs in through the site's performer page and goes on air; the demo
# member logs in through the site's form and enters her room. Her camera is the synthetic
# one, which stamps each picture with its capture time (desktop/media/frame_stamp.h, the
# system clock in ms); the pictures go through the stand-in media server over RTMPS to the
# member app, and to the ffmpeg program reading her stream in the same run (as a second
# member, peeping, over RTMPS trusting only the local CA, with its low-delay flags: no input
# buffer, no frame-threaded decoding). With LUMO_MEASURE_FRAMES set, both apps note when each
# stamped picture passes (encoded, sent; arrived, decoded, queued, shown, rendered, painted;
# desktop/media/frame_times.h); bench/frame_stamp_reader reads the stamps of ffmpeg's
# pictures as they arrive. The machine's sound is a private PulseAudio server, as a sound
# card would be: a sine source her microphone, a null sink his speaker, whose sound heard is
# then the clock his pictures keep to; SOUND=none runs without one (her microphone a tone,
# he has no speaker, and his pictures keep to the stream clock). Over DURATION seconds
# (default 300):
#   glass to glass     capture to the member app's paint of the picture, and to ffmpeg's
#                      output; median and 95th percentile, and the first minute's and last
#                      minute's (growth); the app's decoded picture is the moment to hold
#                      against ffmpeg's output, which waits in no jitter buffer and is drawn
#                      nowhere
#   floor              one capture interval, encode, decode and one 60 Hz refresh: a real
#                      camera's moment waits for its capture and a real screen for its
#                      refresh, neither of which this headless run has
#   where it goes      medians of each step of the member app's pictures
#   CPU                of each app's own process over the run, % of one core (the web
#                      engine's helper processes apart)
#   memory             VmRSS of each app's own process, read every 10 s: at the start, the
#                      largest and at the end
# Usage: bench/glass_measure.sh <release build folder>   (DURATION=60 for a short run, SOUND=none)
set -euo pipefail
BUILD="$(cd "${1:?usage: glass_measure.sh <release build folder>}" && pwd)"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DURATION="${DURATION:-300}"
SOUND="${SOUND:-pulse}"
APP="$BUILD/desktop/shell/lumo-app"
SERVICE="$BUILD/service/lumo-service"
READER="$BUILD/bench/frame_stamp_reader"
export LUMO_CERTS="${LUMO_CERTS:-$ROOT/.local/certs}"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
WAIT_MS=30000
[[ "$DURATION" =~ ^[0-9]+$ ]] && ((DURATION >= 10)) || { echo "glass_measure: DURATION is seconds, 10 or more" >&2; exit 1; }
for tool in "$APP" "$SERVICE" "$READER"; do [[ -x "$tool" ]] || { echo "glass_measure: $tool is not built" >&2; exit 1; }; done
command -v ffmpeg >/dev/null || { echo "glass_measure: ffmpeg missing (./dev setup)" >&2; exit 1; }
[[ "$SOUND" == none ]] || command -v pulseaudio >/dev/null ||
  { echo "glass_measure: pulseaudio missing (./dev setup; or SOUND=none)" >&2; exit 1; }

# shellcheck source=bench/measure_support.sh
source "$ROOT/bench/measure_support.sh"
WORK="$(mktemp -d)"
SERVICE_PID="" PUBLISHER_PID="" APP_PID="" PEER_PID="" PULSE_PID=""
finish() {
  stop "$PEER_PID"
  stop "$APP_PID"
  stop "$PUBLISHER_PID"
  stop "$SERVICE_PID"
  stop "$PULSE_PID"
  if [[ -n "${KEEP:-}" ]]; then echo "glass_measure: kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap finish EXIT
fail() { fail_showing glass_measure "$1" performer member; }
# cpu_ticks PID: user and system clock ticks the process has used; rss_kb PID: its VmRSS.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# Both apps stay in her room until they are stopped: a minute's sleep at a time.
stay() { for _ in $(seq $((DURATION / 60 + 5))); do echo "sleep 60000"; done; }

# The demo accounts, with the peer's member (jiro) given points for any run's length.
sed 's/"id": "jiro", "password": "jiro-demo-2002", "handle": "じろう", "points": 30,/"id": "jiro", "password": "jiro-demo-2002", "handle": "じろう", "points": 1000000,/' \
  "$ROOT/service/demo_seed.json" > "$WORK/seed.json"
grep -q '"points": 1000000' "$WORK/seed.json" || fail "the demo seed no longer has jiro as this program expects"
mkdir -p "$WORK/performer" "$WORK/member" "$WORK/pulse"
if [[ "$SOUND" != none ]]; then
  # norewinds: with rewinds the idle null sink renders 2 s ahead and his speaker, the first
  # stream to join, stands still for those 2 s.
  PULSE_RUNTIME_PATH="$WORK/pulse" HOME="$WORK/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --realtime=no --high-priority=no -L "module-null-sink sink_name=speaker norewinds=1" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$WORK/pulse/pulse.sock" \
    -L "module-sine-source source_name=microphone frequency=440" > "$WORK/pulse.log" 2>&1 &
  PULSE_PID=$!
  for _ in $(seq 50); do [[ -S "$WORK/pulse/pulse.sock" ]] && break; sleep 0.1; done
  [[ -S "$WORK/pulse/pulse.sock" ]] || fail "PulseAudio did not start:$(tail -3 "$WORK/pulse.log")"
  export PULSE_SERVER="unix:$WORK/pulse/pulse.sock"
fi
start_service glass_measure "$WORK" --seed "$WORK/seed.json"
RTMPS="$(field rtmps)"

# The publisher, in the background with its frame times noted: the performer app, on air
# as she puts herself (640 x 480 at 8 fps, quality 75); sets PUBLISHER_PID.
start_publisher() {
  { performer_on_air "$WAIT_MS"; stay; } > "$WORK/performer.txt"
  app_settings "$WORK/performer/data" > "$WORK/performer/settings.json"
  LUMO_MEASURE_FRAMES="$WORK/publisher.times" "$APP" --settings "$WORK/performer/settings.json" \
    --script "$WORK/performer.txt" --out "$WORK/performer" > "$WORK/performer/app.log" 2>&1 &
  PUBLISHER_PID=$!
  wait_for 120 "$WORK/performer/transcript.txt" "she is on air" || fail "the performer did not go on air"
}
start_publisher
wait_for 30 "$WORK/publisher.times" '^sent [0-9]' || fail "the publisher sent no stamped picture"

# The member app: the form login, her room from the room list, then it watches until stopped.
{
  member_login "$WAIT_MS"
  printf 'web wait-text %d チャットに入る\nweb tap チャットに入る\nwait %d element main_mc.view_mc\n' "$WAIT_MS" "$WAIT_MS"
  stay
} > "$WORK/member.txt"
app_settings "$WORK/member/data" > "$WORK/member/settings.json"
LUMO_MEASURE_FRAMES="$WORK/app.times" "$APP" --settings "$WORK/member/settings.json" --script "$WORK/member.txt" \
  --out "$WORK/member" > "$WORK/member/app.log" 2>&1 &
APP_PID=$!
wait_for 120 "$WORK/app.times" '^painted [0-9]' || fail "the member app painted no stamped picture"

# The ffmpeg peer: binary grey pictures, each written out whole as soon as it is decoded,
# once (not repeated to a constant output rate).
ffmpeg -hide_banner -loglevel error -nostdin -rw_timeout 10000000 -tls_verify 1 -ca_file "$LUMO_CERTS/ca.pem" \
  -fflags nobuffer -flags low_delay -an -rtmp_live live \
  -rtmp_conn "N:16605 N:101 N:1 S:jiro S:jiro-demo-2002 O:1 NB:peeping:1 O:0" -i "rtmps://127.0.0.1:$RTMPS/pelm/101" \
  -fps_mode passthrough -f image2pipe -c:v pgm -pix_fmt gray -flush_packets 1 - 2> "$WORK/ffmpeg.log" \
  > >("$READER" ffmpeg > "$WORK/ffmpeg.times") &
PEER_PID=$!
wait_for 60 "$WORK/ffmpeg.times" '^ffmpeg [0-9]' || fail "ffmpeg read no stamped picture:$(tail -3 "$WORK/ffmpeg.log")"
sleep 3  # ffmpeg's first pictures come in a burst from its probe; the run starts once it is live

start_ms="$(now_ms)"
publisher_ticks0="$(cpu_ticks "$PUBLISHER_PID")" app_ticks0="$(cpu_ticks "$APP_PID")"
echo "glass_measure: measuring for $DURATION s (load average $(cut -d' ' -f1-3 /proc/loadavg))" >&2
for ((s = 0; s < DURATION; s += 10)); do
  echo "publisher $(rss_kb "$PUBLISHER_PID")" >> "$WORK/rss.txt"
  echo "app $(rss_kb "$APP_PID")" >> "$WORK/rss.txt"
  sleep $((DURATION - s < 10 ? DURATION - s : 10))
done
end_ms="$(now_ms)"
for pid in "$PUBLISHER_PID" "$APP_PID" "$PEER_PID"; do
  kill -0 "$pid" 2>/dev/null || fail "a process of the run ended early (see $WORK with KEEP=1)"
done
publisher_ticks1="$(cpu_ticks "$PUBLISHER_PID")" app_ticks1="$(cpu_ticks "$APP_PID")"
echo "publisher $(rss_kb "$PUBLISHER_PID")" >> "$WORK/rss.txt"
echo "app $(rss_kb "$APP_PID")" >> "$WORK/rss.txt"
load="$(cut -d' ' -f1-3 /proc/loadavg)"
stop "$PEER_PID"; PEER_PID=""
stop "$APP_PID"; APP_PID=""
stop "$PUBLISHER_PID"; PUBLISHER_PID=""

# Each picture by its capture time: the moments of every log (of the publisher's, only its
# camera's: her app paints her own preview too); a line per figure and value.
values() { awk -v f="$1" '$1 == f { print $2 }' "$WORK/figures.txt"; }
awk -v start="$start_ms" -v end="$end_ms" '
  FILENAME ~ /publisher/ && $1 != "encoded" && $1 != "sent" { next }
  $2 != "-" && !(($1, $2) in at) { at[$1, $2] = $3; captured[$2] = 1 }
  $2 == "-" && $3 >= start && $3 <= end { unreadable[$1]++ }
  END {
    for (c in captured) {
      if (("painted", c) in at && at["painted", c] >= start && at["painted", c] <= end) {
        g = at["painted", c] - c
        print "app", g
        if (("decoded", c) in at) print "app-decoded", at["decoded", c] - c
        if (("shown", c) in at) print "app-shown", at["shown", c] - c
        if (at["painted", c] < start + 60000) print "app-first", g
        if (at["painted", c] > end - 60000) print "app-last", g
        n = split("encoded sent arrived decoded queued shown rendered painted", step, " ")
        prev = c
        for (i = 1; i <= n; ++i) {
          if (!((step[i], c) in at)) { prev = ""; continue }
          if (prev != "") print "step-" step[i], at[step[i], c] - prev
          prev = at[step[i], c]
        }
      }
      if (("ffmpeg", c) in at && at["ffmpeg", c] >= start && at["ffmpeg", c] <= end) {
        g = at["ffmpeg", c] - c
        print "ffmpeg", g
        if (at["ffmpeg", c] < start + 60000) print "ffmpeg-first", g
        if (at["ffmpeg", c] > end - 60000) print "ffmpeg-last", g
      }
      if (("sent", c) in at && at["sent", c] >= start && at["sent", c] <= end) print "sent", c
    }
    for (r in unreadable) print "unreadable-" r, unreadable[r]
  }' "$WORK/publisher.times" "$WORK/app.times" "$WORK/ffmpeg.times" > "$WORK/figures.txt"
values sent | sort -n | awk 'NR > 1 { print "interval", $1 - last } { last = $1 }' >> "$WORK/figures.txt"
count() { values "$1" | wc -l; }
row() { printf '%-34s %8s %8s %8s\n' "$1" "$2" "$3" "$4"; }
figure() { row "$1" "$(values "$2" | median)" "$(values "$2" | p95)" "$(count "$2")"; }
cores() { awk -v d="$(($2 - $1))" -v ms="$((end_ms - start_ms))" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", 100 * d / hz / (ms / 1000) }'; }
# rss NAME: its first, largest and last reading in MB.
rss() { awk -v n="$1" '$1 == n { if (first == "") first = $2; if ($2 > top) top = $2; last = $2 }
  END { printf "%12.1f %12.1f %12.1f", first / 1024, top / 1024, last / 1024 }' "$WORK/rss.txt"; }
unreadable() { values "unreadable-$1" | head -1 | grep . || echo 0; }

if grep -q "no speaker for" "$WORK/member/transcript.txt"; then sound="he has no speaker: the stream clock"
else sound="his speaker a PulseAudio null sink: the sound clock"; fi
printf '\nglass to glass, %d s of the performer app on air (synthetic camera, 640 x 480 at 8 fps; %s), ms; load average %s\n' \
  "$DURATION" "$sound" "$load"
row "figure" "median" "p95" "pictures"
figure "app, capture to paint" app
figure "ffmpeg, capture to output" ffmpeg
figure "app, capture to decoded picture" app-decoded
figure "app, capture to handed to screen" app-shown
figure "app, first minute" app-first
figure "app, last minute" app-last
figure "ffmpeg, first minute" ffmpeg-first
figure "ffmpeg, last minute" ffmpeg-last
printf '\nwhere the app'"'"'s time goes, ms (pictures sent %s; stamps unreadable: app %s, ffmpeg %s)\n' \
  "$(count sent)" "$(unreadable painted)" "$(unreadable ffmpeg)"
row "step" "median" "p95" "pictures"
figure "capture interval" interval
figure "draw and encode (performer app)" step-encoded
figure "to her published stream" step-sent
figure "relay: TLS, media server, TLS" step-arrived
figure "decode (player's worker)" step-decoded
figure "to the loop (hand-off)" step-queued
figure "jitter buffer" step-shown
figure "render into the frame" step-rendered
figure "paint on the window" step-painted
# The floor with a real camera: a moment waits up to one capture interval to be captured, and
# a real screen shows a painted window at its next refresh (60 Hz); neither exists here.
interval="$(values interval | median)"
codec=$(($(values step-encoded | median) + $(values step-decoded | median)))
buffer="$(values step-shown | median)"
printf 'floor with a camera and a 60 Hz screen: interval %s + encode and decode %s + refresh 17 = %s ms;\n' \
  "$interval" "$codec" "$((interval + codec + 17))"
printf 'measured here, capture to paint: encode and decode %s, jitter buffer %s, the rest (relay, hand-offs, render, paint) %s ms\n' \
  "$codec" "$buffer" "$(($(values app | median) - codec - buffer))"
printf '\nprocesses over the run\n'
printf '%-34s %8s %12s %12s %12s\n' "process" "CPU %" "RSS start MB" "RSS max MB" "RSS end MB"
printf '%-34s %8s %s\n' "performer app (publishing)" "$(cores "$publisher_ticks0" "$publisher_ticks1")" "$(rss publisher)"
printf '%-34s %8s %s\n' "member app (playing)" "$(cores "$app_ticks0" "$app_ticks1")" "$(rss app)"
