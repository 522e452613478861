# Shared by the measuring programs (sourced): clocks, medians, stopping what they started,
# waiting for a log line, failing with the apps' transcripts, the stand-in service on free
# loopback ports, and the demo member's form login and the demo performer's going on air as
# scripts of user input.

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# Nearest rank.
p95() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else { r = int(NR * 0.95); if (r < NR * 0.95) r++; print v[r] } }'; }

# stop PID: ends a process this program started (nothing for an empty id) and reaps it.
stop() {
  local pid="$1"
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
# wait_for SECONDS FILE PATTERN: until a line of FILE matches, or fails.
wait_for() {
  for _ in $(seq $(($1 * 10))); do
    grep -q "$3" "$2" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# fail_showing NAME MESSAGE SIDE...: ends the program with MESSAGE and the last lines of
# each side's app transcript under $WORK/SIDE.
fail_showing() {
  echo "$1: $2" >&2
  local side
  for side in "${@:3}"; do
    [[ -s "$WORK/$side/transcript.txt" ]] || continue
    echo "the $side app's transcript ends:" >&2
    tail -5 "$WORK/$side/transcript.txt" >&2
  done
  exit 1
}

# start_service NAME DIR [OPTION...]: lumo-service ($SERVICE) on free ports with its state in
# DIR and any further options (--seed, --settings); sets SERVICE_PID and PORTS (its port
# file's JSON line), or ends the program with its log.
start_service() {
  local name="$1" dir="$2"
  "$SERVICE" --data-dir "$dir/service" --https-port 0 --rtmps-port 0 --push-port 0 --port-file "$dir/ports.json" \
    "${@:3}" > "$dir/service.log" 2>&1 &
  SERVICE_PID=$!
  for _ in $(seq 300); do
    [[ -s "$dir/ports.json" ]] && break
    kill -0 "$SERVICE_PID" 2>/dev/null || break
    sleep 0.1
  done
  [[ -s "$dir/ports.json" ]] || { echo "$name: the service did not start:" >&2; cat "$dir/service.log" >&2; exit 1; }
  PORTS="$(cat "$dir/ports.json")"
}
# A field of the port file: quoted for texts ("web"), bare for numbers ("rtmps").
field() { sed -n "s/.*\"$1\":\(\"[^\"]*\"\|[0-9]*\).*/\1/p" <<<"$PORTS"; }

# app_settings DATA_DIR: the app's settings pointing at the service of $PORTS.
app_settings() {
  local web
  web="$(field web | tr -d '"')"
  cat <<JSON
{"webHost": "$web", "gatewayUrl": "$web/pelm/gateway", "logHost": "$web", "rtmpsPort": $(field rtmps),
 "pushHost": $(field pushUrl), "trustFile": "$LUMO_CERTS/ca.pem", "dataDir": "$1"}
JSON
}

# performer_on_air WAIT_MS [ID PASSWORD]: a demo performer (hana unless named) logs in through
# the site's performer page and goes on air by tapping, as a performer does; "she is on air"
# is logged once she is.
performer_on_air() {
  cat <<SCRIPT
web wait-text $1 ようこそ
web tap 出演者の方はこちら
web wait-text $1 出演者ログイン
web tap-css input[name=id]
web type ${2:-hana}
web tap-css input[name=pass]
web type ${3:-hana-demo-101}
web tap-css button[type=submit]
web wait-text $1 チャットを開始
web tap チャットを開始
wait $1 element main_mc.pview_mc
wait $1 text 準備でき次第お仕事開始を押して下さい
tap main_mc.pview_mc.start_mc.start_bt
wait $1 text お仕事開始。頑張って下さいね♪
log she is on air
SCRIPT
}

# script_sleep SECONDS: a script's sleep of any length, in steps the script allows.
script_sleep() {
  local left=$(($1 * 1000))
  while ((left > 0)); do
    printf 'sleep %d\n' "$((left > 600000 ? 600000 : left))"
    left=$((left - 600000))
  done
}

# member_login WAIT_MS: the demo member logs in through the site's form, as a user does.
member_login() {
  cat <<SCRIPT
web wait-text $1 ようこそ
web tap 会員ログイン
web wait-text $1 パスワード
web tap-css input[name=id]
web type taro
web tap-css input[name=pass]
web type taro-demo-2001
web tap-css button[type=submit]
web wait-text $1 保有ポイント
SCRIPT
}
