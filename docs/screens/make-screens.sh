#!/bin/sh
# Rebuilds the play-screen pictures in this folder from a debug build:
#   docs/screens/make-screens.sh [build/debug/qorm]
# Each run plays a short scenario (a rocket at the structure, the stopwatch on; the phones also
# open a pop-up) and writes the last frame.
set -e
here=$(cd "$(dirname "$0")" && pwd)
qorm=${1:-build/debug/qorm}
tmp=$(mktemp -d)
cat > "$tmp/play.json" <<'JSON'
{"map": "maps/test.json", "steps": [{"wait_frames": 10}, {"fire": {"weapon": "Missile", "from": [-3, 6, -20], "at": [1.5, 2.5, 4]}},
  {"wait": 2.5}, {"key": "T"}, {"wait": 1.5}]}
JSON
cat > "$tmp/time.json" <<'JSON'
{"map": "maps/test.json", "steps": [{"wait_frames": 10}, {"fire": {"weapon": "Missile", "from": [-3, 6, -20], "at": [1.5, 2.5, 4]}},
  {"wait": 1.0}, {"click": "ShowTimeSpeed()"}, {"click": "SwitchFreezeTime()"}, {"wait_real": 0.6}]}
JSON
cat > "$tmp/timer.json" <<'JSON'
{"map": "maps/test.json", "steps": [{"wait_frames": 10}, {"click": "ShowTimer()"}, {"click": "Increase"}, {"wait_real": 0.6}]}
JSON
shot() {  # scenario name size platform
  "$qorm" --headless --profile "$tmp/profile-$2" --scenario "$tmp/$1.json" --screenshot "$here/$2.png" \
    --size "$3" --platform "$4" >/dev/null 2>&1
}
shot play play_desktop_1280x720 1280x720 desktop
shot play play_android_2400x1080 2400x1080 android
shot play play_android_1080x2400 1080x2400 android
shot time time_panel_android_2400x1080 2400x1080 android
shot timer timer_panel_android_1080x2400 1080x2400 android

# Phone pictures are kept at half size (reasonable files, still readable).
for f in "$here"/*android*.png; do
  python3 "$here/halve_png.py" half "$f" "$f.half" && mv "$f.half" "$f"
done
rm -rf "$tmp"
