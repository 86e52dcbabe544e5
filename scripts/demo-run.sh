#!/usr/bin/env bash
# Runs the demo on an already built program (scripts/demo.sh builds first):
# draws the demo map of 보람산, makes it into a map file with the map maker,
# and walks its main trail with the receiver simulator as the GPS: on a
# desktop in a window, on a headless machine scripted and offscreen. Leaves
# the track file, screenshots and the program's log in the demo folder.
#
#   scripts/demo-run.sh [BUILD_DIR]        (default out/release)
#   VORNEKA_DEMO_DIR=DIR        where everything goes (default out/demo)
#   VORNEKA_DEMO_HEADLESS=1     offscreen even on a desktop
#   VORNEKA_DEMO_RATE=N         fixes a second (default 5 in a window, 25 offscreen)
# The program runs at the desktop scale (--scale 2): the screenshots are
# what a desktop user sees.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-out/release}
demo=${VORNEKA_DEMO_DIR:-out/demo}

for tool in vorneka tools/demomap/vorneka-demomap tools/mkmap/vorneka-mkmap tools/sim/vorneka-sim; do
  if [ ! -x "$build/$tool" ]; then
    echo "demo-run: $build/$tool is missing: build first (scripts/demo.sh)" >&2
    exit 1
  fi
done
build=$(cd "$build" && pwd)

rm -rf "$demo"
mkdir -p "$demo/inputs" "$demo/program" "$demo/root" "$demo/shots"
demo=$(cd "$demo" && pwd)

if [ -z "${VORNEKA_DEMO_HEADLESS:-}" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  mode=window
  rate=${VORNEKA_DEMO_RATE:-5}
else
  mode=offscreen
  rate=${VORNEKA_DEMO_RATE:-25}
  export QT_QPA_PLATFORM=offscreen
fi

echo "== 데모 지도를 그리고 지도 파일로 만듭니다"
QT_QPA_PLATFORM=offscreen "$build/tools/demomap/vorneka-demomap" --out "$demo/inputs"
map="$demo/root/boramsan.bex"
"$build/tools/mkmap/vorneka-mkmap" --ozi "$demo/inputs/demo-map.map" --marks "$demo/inputs/demo-marks.csv" \
  --gpx "$demo/inputs/demo-trails.gpx" -o "$map"

# The settings of the demo: COM1: at 4800 baud, re-centring on, arrow keys
# on, approach alarm on, every fix kept for the drawing, the root as the
# storage folder.
printf '%s' 'COM1:,4800,1,1,1,1,1,1,1,\,E' > "$demo/program/VornekaA.cfg"

echo "== 수신기 흉내(vorneka-sim)를 COM1: 에 연결합니다 (초당 $rate 위치)"
"$build/tools/sim/vorneka-sim" --pty "$demo/program" --port COM1: --rate "$rate" --drain-timeout 5 \
  "$demo/inputs/demo-hike.gpx" > "$demo/sim.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  [ -e "$demo/program/COM1:" ] && break
  sleep 0.1
done
if [ ! -e "$demo/program/COM1:" ]; then
  echo "demo-run: the simulator did not open its port; see $demo/sim.log" >&2
  exit 1
fi

# The hike starts at the car park. Two taps toward the spring (약수터) up the
# trail, beyond the window's corner, bring it to the window centre, where
# the target button puts the target;
# the approach alarm sounds when the walker gets within 40 m of it. At the
# summit (보람봉), once the last fix is in, the view zooms out about the
# walker, a long press on the summit selects the main trail (walked
# forward), and the summary, the altitude profile and the trail progress
# screens are opened in turn (a tap beside the list turns to the graphic).
fixes=$(grep -c '<trkpt' "$demo/inputs/demo-hike.gpx")
# The program's clock is set to the hike's own time (the receiver's UTC in
# the device's local time, UTC + 9): at the start, so the hike starts when
# its first fix was taken, and on the summit, so the summary's hike time and
# the profile's hour marks read as the walk's.
local_time() {
  date -u -d "@$(( $(date -u -d "$1" +%s) + 9 * 3600 ))" '+%Y-%m-%d %H:%M:%S'
}
times=$(grep -o '<time>[^<]*</time>' "$demo/inputs/demo-hike.gpx" | sed 's/<[^>]*>//g')
start=$(local_time "$(echo "$times" | head -1)")
summit=$(local_time "$(echo "$times" | tail -1)")
cat > "$demo/script.txt" <<SCRIPT
clock $start
answer-file $map
command 40009
wait-fixes 20 60000
screenshot $demo/shots/1-map-loaded.png
tap 233 34
tap 233 35
command 40135
wait 200
screenshot $demo/shots/2-target-at-spring.png
wait-fixes 960 600000
screenshot $demo/shots/3-near-the-spring.png
wait-fixes 1800 600000
screenshot $demo/shots/4-junction.png
wait-fixes $((fixes - 10)) 900000
wait $((10000 / rate + 1000))
clock $summit
screenshot $demo/shots/5-summit.png
command 40110
command 40110
command 40110
wait 300
screenshot $demo/shots/6-overview.png
down 120 134
wait 1300
press 1026
up 120 134
wait 300
command 40036
wait 300
screenshot $demo/shots/7-summary.png
press 1
command 40038
wait 300
screenshot $demo/shots/8-altitude-profile.png
press 1
command 40040
wait 300
screenshot $demo/shots/9-trail-progress-list.png
tap 120 27
wait 300
screenshot $demo/shots/10-trail-progress-graphic.png
press 1
quit
SCRIPT

echo "== Vorneka 를 실행합니다 ($mode)"
if [ "$mode" = window ]; then
  echo "   창에서 산행이 진행됩니다 (약 $((fixes / rate))초); 끝나면 창이 닫힙니다."
fi
status=0
"$build/vorneka" --scale 2 --program-folder "$demo/program" --root "$demo/root" --script "$demo/script.txt" \
  > "$demo/vorneka.log" 2> "$demo/vorneka.err" || status=$?
kill "$sim" 2>/dev/null || true
wait "$sim" 2>/dev/null || true
trap - EXIT

track=$(ls "$demo/root"/Vorneka-*.bxt 2>/dev/null | head -1 || true)
echo
echo "== 결과"
echo "   지도 파일:   $map"
echo "   궤적 파일:   ${track:-(없음)}$( [ -n "$track" ] && echo " ($(grep -c '^t,' "$track") 위치)")"
echo "   화면:        $demo/shots/"
ls -v "$demo/shots" | sed 's/^/                  /'
echo "   기록:        $demo/vorneka.log (메시지, 소리, 쓴 파일)"
alarms=$(grep -cE '^(sound|beep)' "$demo/vorneka.log" || true)
echo "   접근 경보:   ${alarms}번 울림"
if [ "$status" -ne 0 ]; then
  echo "demo-run: vorneka ended with status $status; see $demo/vorneka.err" >&2
  exit "$status"
fi
