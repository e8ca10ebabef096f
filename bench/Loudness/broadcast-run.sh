#!/usr/bin/env bash
# A measured run of the broadcast's loudness stage on the real engine: a
# signal plays into zuvvad_music, `zuvtool engine --stereo-mix` mixes it into
# the broadcast at music and recording level 100, and what a streaming
# program records from zuvvad_mic is measured with libebur128 (zuvtool
# loudness) and with ffmpeg's ebur128 filter.
#
#   bench/Loudness/broadcast-run.sh <build dir> <signal.wav> <seconds> [LoudnessTarget]
#
# Run inside scripts/test-env.sh (ZUV_SOUND_SERVER=pipewire for PipeWire).
set -euo pipefail
build=$(realpath "$1"); signal=$(realpath "$2"); seconds=$3; target=${4:-0}
work=$(mktemp -d /tmp/zuv-loudness.XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/setting"
printf '[set]\nMusicVol=100\nRecVol=100\nTruePeakLimiter=1\nTruePeakCeiling=-10\nLoudnessTarget=%s\n' "$target" > "$work/setting/set.ini"
export ZUV_HOME=$work

"$build/Source/zuvtool" engine --stereo-mix --seconds $((seconds + 8)) > "$work/engine.log" 2>&1 &
for _ in $(seq 100); do pactl list short sources 2>/dev/null | grep -q zuvvad_mic && break; sleep 0.1; done
sleep 2   # the link's warm-up

parec --device=zuvvad_mic --file-format=wav --format=float32le --rate=44100 --channels=2 --latency-msec=10 "$work/mic.wav" &
recorder=$!
paplay --device=zuvvad_music "$signal" &
player=$!
sleep "$seconds"
kill $player $recorder 2>/dev/null || true
wait $recorder 2>/dev/null || true

[ -n "${ZUV_KEEP:-}" ] && cp "$work/mic.wav" "$ZUV_KEEP"
echo "--- zuvtool loudness (libebur128) of zuvvad_mic"
"$build/Source/zuvtool" loudness "$work/mic.wav" ${ZUV_EVERY_SECOND:+--every-second}
echo "--- ffmpeg ebur128 of the same recording"
ffmpeg -nostats -hide_banner -i "$work/mic.wav" -af ebur128=peak=true -f null - 2>&1 | sed -n '/Summary/,$p' | grep -E "I:|Peak:"
