#!/usr/bin/env bash
# ./dev run hands over here with the release build folder as $1. With a display the app
# opens in its phone window; without one a scripted tour runs headless and leaves its
# screenshots and transcript in "$1/tour/". A second argument "performer" runs only the
# performer's part of the headless tour.
set -euo pipefail
BUILD="${1:?usage: run-demo.sh <release build folder> [performer]}"
ONLY="${2:-}"
[[ -z "$ONLY" || "$ONLY" == performer ]] || { echo "run-demo: the second argument can only be \"performer\"" >&2; exit 2; }
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
APP="$BUILD/desktop/shell/lumo-app"
[[ -x "$APP" ]] || { echo "run-demo: $APP is not built" >&2; exit 1; }

ROOT="$(cd "$HERE/.." && pwd)"
SERVICE="$BUILD/service/lumo-service"
[[ -x "$SERVICE" ]] || { echo "run-demo: $SERVICE is not built" >&2; exit 1; }
export LUMO_CERTS="${LUMO_CERTS:-$ROOT/.local/certs}"

# The stand-in service on free loopback ports; the app gets settings that point at them.
RUN="$BUILD/demo-run"
mkdir -p "$RUN"
rm -f "$RUN/ports.json"
# The local store's public key (./dev setup makes the pair): the service checks purchases
# with it, the app hands it to its billing, whose stand-in store signs with store.key.
# A performer alone on air uploads her idle snapshot every 3 s, so the room list soon shows it.
STORE_KEY="$(cat "$LUMO_CERTS/store.pub.b64" 2>/dev/null || true)"
printf '{"storePublicKey": "%s", "idleUploadIntervalSeconds": 3}\n' "$STORE_KEY" > "$RUN/service-settings.json"
# A person at a window keeps the service's state from run to run; the headless tour starts
# from the demo accounts every time, so each run shows the same balances.
SERVICE_DATA="$ROOT/.local/service"
if [[ -z "${DISPLAY:-}" ]]; then
  SERVICE_DATA="$RUN/tour-service"
  rm -rf "$SERVICE_DATA"
fi
"$SERVICE" --settings "$RUN/service-settings.json" --data-dir "$SERVICE_DATA" --https-port 0 --rtmps-port 0 --push-port 0 --port-file "$RUN/ports.json" \
  > "$RUN/service.log" 2>&1 &
SERVICE_PID=$!
PEERS_PID=""
stop_demo() {
  if [[ -n "$PEERS_PID" ]]; then
    kill "$PEERS_PID" 2>/dev/null || true
    wait "$PEERS_PID" 2>/dev/null || true
  fi
  kill "$SERVICE_PID" 2>/dev/null || true
  wait "$SERVICE_PID" 2>/dev/null || true
}
trap stop_demo EXIT
for _ in $(seq 300); do
  [[ -s "$RUN/ports.json" ]] && break
  kill -0 "$SERVICE_PID" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -s "$RUN/ports.json" ]]; then
  echo "run-demo: the service did not start; its log:" >&2
  cat "$RUN/service.log" >&2
  exit 1
fi
# The scripted performer alone on air (no scripted member, so she keeps uploading snapshots).
"$SERVICE" peers --port-file "$RUN/ports.json" --member "" > "$RUN/peers.log" 2>&1 &
PEERS_PID=$!
# One JSON line such as {"https":8443,"web":"https://127.0.0.1:8443","gateway":"…","rtmps":8444,…}.
PORTS="$(cat "$RUN/ports.json")"
field() { sed -n "s/.*\"$1\":\(\"[^\"]*\"\|[0-9]*\).*/\1/p" <<<"$PORTS"; }
cat > "$RUN/settings.json" <<JSON
{
  "webHost": $(field web),
  "gatewayUrl": $(field gateway),
  "logHost": $(field web),
  "rtmpsPort": $(field rtmps),
  "pushHost": $(field pushUrl),
  "trustFile": "$LUMO_CERTS/ca.pem",
  "storePublicKey": "$STORE_KEY"
}
JSON
export LUMO_SETTINGS="$RUN/settings.json"
echo "run-demo: service at $(cat "$RUN/ports.json") (log: $RUN/service.log; scripted performer: $RUN/peers.log)" >&2

if [[ -n "${DISPLAY:-}" ]]; then
  "$APP"
  exit $?
fi

# The tour starts as a fresh install: its own data folder, nobody logged in.
TOUR="$BUILD/tour"
rm -rf "$TOUR" "$RUN/tour-data"
mkdir -p "$TOUR"
sed 's|^}$|  ,"dataDir": "'"$RUN/tour-data"'"\n}|' "$RUN/settings.json" > "$RUN/tour-settings.json"
status=0
if [[ -z "$ONLY" ]]; then
  QT_QPA_PLATFORM=offscreen "$APP" --settings "$RUN/tour-settings.json" --script "$HERE/tour/app_tour.txt" --out "$TOUR" \
    || status=$?
  echo "run-demo: tour transcript: $TOUR/transcript.txt" >&2
fi

# The performer's tour: the scripted performer leaves and scripted members wait for the
# performer the tour logs in as (the first of the demo accounts): ren comes in first for a
# short visit with a present and leaves, which makes daiki, who came in 8 s after him, the
# main member, who asks for a two-shot and later asks her to end it. The performer app runs
# as its own fresh install with its own data folder; its screenshots are p-*.png.
kill "$PEERS_PID" 2>/dev/null || true
wait "$PEERS_PID" 2>/dev/null || true
"$SERVICE" peers --port-file "$RUN/ports.json" --performer "" --member ren:giver:4 --member daiki:twoshot \
  --entry-gap-ms 8000 > "$RUN/peers-member.log" 2>&1 &
PEERS_PID=$!
PTOUR="$TOUR/performer"
rm -rf "$PTOUR" "$RUN/performer-tour-data"
mkdir -p "$PTOUR"
sed 's|^}$|  ,"dataDir": "'"$RUN/performer-tour-data"'"\n}|' "$RUN/settings.json" > "$RUN/performer-tour-settings.json"
QT_QPA_PLATFORM=offscreen "$APP" --settings "$RUN/performer-tour-settings.json" --script "$HERE/tour/performer_tour.txt" \
  --out "$PTOUR" || status=$?
mv "$PTOUR"/p-*.png "$TOUR"/ 2>/dev/null || true
echo "run-demo: performer tour transcript: $PTOUR/transcript.txt" >&2
ls "$TOUR"/*.png >&2 2>/dev/null || true
exit $status
