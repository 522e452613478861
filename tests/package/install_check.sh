#!/usr/bin/env bash
# The Debian packages as a user gets them: lints lumo-app and lumo-service (lintian with no
# error, the desktop entry, the AppStream metadata), installs them with apt-get into a fresh
# Debian root made with debootstrap, and there, with nothing from the build tree, makes the
# service's certificates with `lumo-service setup-certs`, starts the installed service and
# runs the installed app headless to the service's top page and a screenshot. The per-user
# folders the app made are checked too. Needs root (debootstrap, chroot); the root is removed
# afterwards, the downloaded packages are kept for the next run.
set -euo pipefail
PACKAGES_DIR="$(cd "${1:?usage: install_check.sh <folder with lumo-app_*.deb and lumo-service_*.deb>}" && pwd)"
MIRROR="${LUMO_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
log() { printf '[package check] %s\n' "$*" >&2; }
fail() { log "FAILED: $*"; exit 1; }

APP_DEB="$(ls "$PACKAGES_DIR"/lumo-app_*.deb | head -1)"
SERVICE_DEB="$(ls "$PACKAGES_DIR"/lumo-service_*.deb | head -1)"
[[ -f "$APP_DEB" && -f "$SERVICE_DEB" ]] || fail "no packages in $PACKAGES_DIR"
[[ $(id -u) -eq 0 ]] || fail "needs root for debootstrap and chroot"

WORK="$(mktemp -d /tmp/lumo-package-check.XXXXXX)"
ROOT="$WORK/root"
SERVICE_PID=""
cleanup() {
  [[ -n "$SERVICE_PID" ]] && kill "$SERVICE_PID" 2>/dev/null || true
  for m in dev/shm dev/pts dev proc sys; do mountpoint -q "$ROOT/$m" 2>/dev/null && umount -l "$ROOT/$m"; done
  rm -rf "$WORK"
}
trap cleanup EXIT

log "lintian"
lintian --fail-on error "$APP_DEB" "$SERVICE_DEB" >"$WORK/lintian.log" 2>&1 || { cat "$WORK/lintian.log" >&2; fail "lintian reports errors"; }

log "desktop entry and AppStream metadata"
dpkg-deb -x "$APP_DEB" "$WORK/app"
desktop-file-validate "$WORK"/app/usr/share/applications/*.desktop || fail "desktop-file-validate"
grep -q '^MimeType=.*x-scheme-handler/orvencast;' "$WORK"/app/usr/share/applications/*.desktop || fail "no link-scheme handler"
appstreamcli validate --no-net "$WORK"/app/usr/share/metainfo/*.metainfo.xml >&2 || fail "appstreamcli validate"
dpkg-deb -x "$SERVICE_DEB" "$WORK/service"
SOURCE_TREE="$(cd "$(dirname "$0")/../.." && pwd)"
for program in "$WORK/app/usr/bin/lumo-app" "$WORK/service/usr/bin/lumo-service"; do
  if strings "$program" | grep -q "$SOURCE_TREE"; then fail "$(basename "$program") holds a path of the source tree"; fi
done

log "a fresh Debian root"
CACHE="$PACKAGES_DIR/debootstrap-cache"
mkdir -p "$CACHE"
debootstrap --variant=minbase --cache-dir="$CACHE" bookworm "$ROOT" "$MIRROR" >"$WORK/debootstrap.log" 2>&1 ||
  { tail -20 "$WORK/debootstrap.log" >&2; fail "debootstrap"; }
mount -t proc proc "$ROOT/proc"
mount -t sysfs sys "$ROOT/sys"
mount --bind /dev "$ROOT/dev"
mount -t devpts devpts "$ROOT/dev/pts" 2>/dev/null || true
mount -t tmpfs tmpfs "$ROOT/dev/shm"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true
cp "$APP_DEB" "$SERVICE_DEB" "$ROOT/tmp/"
in_root() { chroot "$ROOT" /usr/bin/env -i HOME=/home/user PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

log "apt-get install ./lumo-app ./lumo-service"
in_root sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  /tmp/$(basename "$APP_DEB") /tmp/$(basename "$SERVICE_DEB") fonts-noto-cjk" >"$WORK/install.log" 2>&1 ||
  { tail -30 "$WORK/install.log" >&2; fail "apt-get install"; }
in_root lumo-app --help | grep -q -- "--settings" || fail "lumo-app --help"
in_root lumo-service --help | grep -q -- "setup-certs" || fail "lumo-service --help"

log "the installed service with certificates it makes"
mkdir -p "$ROOT/home/user"
in_root lumo-service setup-certs /home/user/certs >"$WORK/trust.json" 2>"$WORK/setup-certs.log" || fail "setup-certs"
grep -q '"trustFile":"/home/user/certs/ca.pem"' "$WORK/trust.json" || fail "setup-certs printed $(cat "$WORK/trust.json")"
chroot "$ROOT" /usr/bin/env -i HOME=/home/user PATH=/usr/bin:/bin LANG=C.UTF-8 LUMO_CERTS=/home/user/certs \
  lumo-service --https-port 0 --rtmps-port 0 --push-port 0 --port-file /tmp/ports.json >"$WORK/service.log" 2>&1 &
SERVICE_PID=$!
for _ in $(seq 300); do [[ -s "$ROOT/tmp/ports.json" ]] && break; kill -0 "$SERVICE_PID" 2>/dev/null || break; sleep 0.1; done
[[ -s "$ROOT/tmp/ports.json" ]] || { cat "$WORK/service.log" >&2; fail "the installed service did not start"; }
PORTS="$(cat "$ROOT/tmp/ports.json")"
field() { sed -n "s/.*\"$1\":\(\"[^\"]*\"\|[0-9]*\).*/\1/p" <<<"$PORTS"; }

log "the installed app, headless, to the top page"
mkdir -p "$ROOT/home/user/.config/lumo-app"
cat > "$ROOT/home/user/.config/lumo-app/settings.json" <<JSON
{"webHost": $(field web), "gatewayUrl": $(field gateway), "logHost": $(field web), "rtmpsPort": $(field rtmps),
 "pushHost": $(field pushUrl), "trustFile": "/home/user/certs/ca.pem"}
JSON
# The page's text first, then a moment for its first paint, as a person looks at it.
printf 'web wait-text 60000 ようこそ\nsleep 1500\nscreenshot top-page.png\n' > "$ROOT/tmp/check.txt"
in_root sh -c 'QT_QPA_PLATFORM=offscreen lumo-app --script /tmp/check.txt --out /tmp/out' >"$WORK/app.log" 2>&1 ||
  { cat "$ROOT/tmp/out/transcript.txt" "$WORK/app.log" >&2 2>/dev/null; fail "the installed app did not reach the top page"; }
[[ -s "$ROOT/tmp/out/top-page.png" ]] || fail "no screenshot"
cp "$ROOT/tmp/out/top-page.png" "$PACKAGES_DIR/installed-top-page.png"
# The page's header bar is drawn: its average colour is not the empty screen's.
header="$(ffmpeg -loglevel error -i "$ROOT/tmp/out/top-page.png" -vf crop=1080:100:0:0,scale=1:1 -f rawvideo -pix_fmt rgb24 - | od -An -tx1 | tr -d ' \n')"
[[ -n "$header" && "$header" != f4f2f7 ]] || fail "the screenshot shows no page (header colour $header)"

log "the app's per-user folders"
DATA="$ROOT/home/user/.local/share/lumo-chat"
[[ -d "$DATA" ]] || fail "no data folder $DATA"
[[ "$(stat -c %a "$DATA")" == 700 ]] || fail "data folder mode $(stat -c %a "$DATA")"
for f in "$DATA"/*; do [[ -f "$f" ]] && { [[ "$(stat -c %a "$f")" == 600 ]] || fail "$f has mode $(stat -c %a "$f")"; }; done
log "passed: installed, served, shown (screenshot: $PACKAGES_DIR/installed-top-page.png)"
