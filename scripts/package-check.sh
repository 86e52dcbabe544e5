#!/usr/bin/env bash
# Checks the Debian package of a release build as a user would meet it:
# lintian (an error fails), installed with apt-get, the installed vorneka
# run headless as an unprivileged user through a scripted hike on the demo
# map, the track file looked for in that user's documents folder and the
# installation prefix looked at for anything written; then the package is
# removed. Needs root.
#
#   scripts/package-check.sh DEB
set -euo pipefail
deb=$(realpath "$1")
user=vorneka-check
prefix=/usr

echo "-- lintian"
lintian --fail-on error --info "$deb"

echo "-- apt-get install"
export DEBIAN_FRONTEND=noninteractive
# Without the recommended extras: they add nothing the check looks at.
apt-get install -y -qq --no-install-recommends "$deb" > /dev/null

created_user=0
if ! id "$user" > /dev/null 2>&1; then
  useradd --create-home --shell /bin/sh "$user"
  created_user=1
fi
home=$(getent passwd "$user" | cut -d: -f6)
work=$(runuser -u "$user" -- mktemp -d)
runtime=$(runuser -u "$user" -- mktemp -d)
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2> /dev/null || true
  apt-get remove -y -qq vorneka > /dev/null || true
  rm -rf "$work" "$runtime"
  if [ "$created_user" = 1 ]; then userdel --remove "$user" 2> /dev/null || true; fi
}
trap cleanup EXIT
# A fresh user: no program folder, no storage folder yet.
rm -rf "$home/.config/vorneka" "$home/Documents/Vorneka" "$home/.local/share/vorneka"

as_user() {
  runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$@"
}

marker=$(mktemp)
sleep 1  # file times below have a one-second grain on some file systems

echo "-- the demo map, by the installed tools"
as_user /usr/libexec/vorneka/vorneka-demomap --out "$work/inputs" > /dev/null
as_user vorneka-mkmap --ozi "$work/inputs/demo-map.map" --marks "$work/inputs/demo-marks.csv" \
  --gpx "$work/inputs/demo-trails.gpx" -o "$work/demo.bex" > /dev/null

echo "-- a scripted hike with the installed vorneka, as $user"
# The simulator links its port as COM1:, the program's default port, in
# the program folder an installed vorneka uses.
as_user vorneka --version > /dev/null
as_user mkdir -p "$home/.config/vorneka"
as_user vorneka-sim --pty "$home/.config/vorneka" --port COM1: --rate 50 --drain-timeout 5 \
  "$work/inputs/demo-hike.gpx" > "$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 1 50); do
  [ -e "$home/.config/vorneka/COM1:" ] && break
  sleep 0.1
done
cat > "$work/script.txt" <<SCRIPT
answer-file $work/demo.bex
command 40009
wait-fixes 100 120000
quit
SCRIPT
chown "$user" "$work/script.txt"
status=0
as_user vorneka -platform offscreen --script "$work/script.txt" > "$work/vorneka.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/vorneka.log" >&2
  echo "package-check: the installed vorneka ended with status $status" >&2
  exit 1
fi
grep -q "^message .*저장 폴더를 만들었습니다" "$work/vorneka.log" ||
  { echo "package-check: the new storage folder was not told" >&2; cat "$work/vorneka.log" >&2; exit 1; }

track=$(ls "$home/Documents/Vorneka"/Vorneka-*.bxt 2> /dev/null | head -n 1 || true)
if [ -z "$track" ] || ! grep -q '^t,' "$track"; then
  echo "package-check: no track file with positions in $home/Documents/Vorneka" >&2
  ls -la "$home" "$home/Documents" "$home/Documents/Vorneka" >&2 || true
  exit 1
fi
echo "   $track: $(grep -c '^t,' "$track") positions"
[ -f "$home/.config/vorneka/VornekaA.cfg" ] ||
  { echo "package-check: no settings in $home/.config/vorneka" >&2; exit 1; }

written=$(find "$prefix" -xdev -newer "$marker" -print 2> /dev/null | head -n 20)
if [ -n "$written" ]; then
  echo "package-check: written under $prefix while the program ran:" >&2
  echo "$written" >&2
  exit 1
fi
rm -f "$marker"
echo "-- apt-get remove"
