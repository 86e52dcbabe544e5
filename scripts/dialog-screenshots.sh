#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/ from a scripted hike on the demo
# map, at the desktop scale (--scale 2) a desktop user sees: the simulator
# walks the demo trail as the receiver on COM1:, the map shows the walker
# (main-window), the user picks the trail by a long press (133), registers
# three points with preset names (108), looks at the list (129), the
# settings (107) and the about box (109), reads the same hike back as an
# earlier track, opens the summary (130), the altitude profile with a tap
# for the earlier track (131), the trail progress list (130) and graphic
# (132), and ends with 저장후 종료 (128). The program's clock is set to the
# hike's first fix (its UTC in the device's local time, UTC + 9).
#
#   scripts/dialog-screenshots.sh [BUILD_DIR]     (default out/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-out/release}" && pwd)
docs=$(pwd)/docs/screenshots
work=$(mktemp -d /tmp/vorneka-shots-XXXXXX)
# The program never replaces a file with a screenshot: they are taken in
# the work folder and moved into docs/ once all are there.
shots=$work/shots
mkdir -p "$work/inputs" "$work/program" "$work/root" "$shots"
export QT_QPA_PLATFORM=offscreen

"$build/tools/demomap/vorneka-demomap" --out "$work/inputs" >/dev/null
"$build/tools/mkmap/vorneka-mkmap" --ozi "$work/inputs/demo-map.map" --marks "$work/inputs/demo-marks.csv" \
  --gpx "$work/inputs/demo-trails.gpx" -o "$work/root/boramsan.bex" >/dev/null
"$build/tools/gpx/vorneka-gpx" import "$work/inputs/demo-hike.gpx" -o "$work/root/earlier.bxt" >/dev/null
printf '%s' 'COM1:,4800,1,1,1,1,1,1,1,\,E' > "$work/program/VornekaA.cfg"
# 58 preset names: peaks and places of the demo map, then what hikers name.
printf '%s\n' 보람봉 매봉 전망바위 약수터 대피소 주차장 계곡입구 헬기장 삼거리 사거리 정상 능선 안부 \
  고개 쉼터 샘터 폭포 계곡 다리 갈림길 이정표 바위 동굴 전망대 산불감시초소 묘지 철탑 송전탑 \
  '' '' '' '' '' '' '' '' '' '' '' '' '' '' '' \
  A B C 1 2 3 4 5 6 7 8 9 0 - . | iconv -f UTF-8 -t CP949 > "$work/program/VornekaApost.txt"

"$build/tools/sim/vorneka-sim" --pty "$work/program" --port COM1: --rate 2 --drain-timeout 5 \
  "$work/inputs/demo-hike.gpx" > "$work/sim.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  [ -e "$work/program/COM1:" ] && break
  sleep 0.1
done

# The trail runs through 180,99 of the 240 x 268 window at the tenth fix.
cat > "$work/script.txt" <<SCRIPT
clock 2026-10-03 09:30:00
answer-file $work/root/boramsan.bex
command 40009
wait-fixes 10 60000
screenshot $shots/main-window.png
down 180 99
wait 1300
screenshot $shots/dialog-133.png
press 1026
up 180 99
wait 300
command 40012
select 1025 2
select 1027 2
screenshot $shots/dialog-108.png
press 1
wait-fixes 20 60000
command 40012
select 1025 1
press 1
wait-fixes 24 60000
command 40012
select 1025 4
select 1027 1
press 1
wait 500
command 40140
screenshot $shots/dialog-129.png
press 1
command 40011
screenshot $shots/dialog-107.png
press 2
command 40003
screenshot $shots/dialog-109.png
press 1
answer-file $work/root/earlier.bxt
command 40008
wait-fixes 30 60000
command 40036
wait 200
screenshot $shots/dialog-130.png
press 1
command 40038
wait 200
screenshot $shots/dialog-131.png
tap 120 200
wait 200
screenshot $shots/dialog-131-earlier-track.png
press 1
command 40040
wait 200
screenshot $shots/dialog-130-trail-progress.png
tap 120 27
wait 200
screenshot $shots/dialog-132.png
press 1
command 40007
screenshot $shots/dialog-128.png
press 1018
SCRIPT
"$build/vorneka" --scale 2 --program-folder "$work/program" --root "$work/root" --script "$work/script.txt" \
  > "$work/run.log" 2>&1 || { echo "dialog-screenshots: the scripted hike failed; see $work/run.log" >&2; exit 1; }
mv -f "$shots"/*.png "$docs"/
echo "dialog-screenshots: docs/screenshots/ (log in $work)"
