#!/usr/bin/env bash
# Runs the audio and window tests N times (default 5) on each sound server,
# without retries, and prints how often each test failed (tests that never
# failed are left out). Build first (scripts/build.sh). ZUV_SOUND_SERVERS names
# the servers (default: pulseaudio pipewire); extra arguments go to ctest.
# Exits 1 when any test failed in any round.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZUV_BUILD_DIR:-$top/build}
rounds=${1:-5}
shift || true
read -r -a servers <<<"${ZUV_SOUND_SERVERS:-pulseaudio pipewire}"

# Each round's whole output stays in ZUV_FLAKES_LOGS (default: a new folder in /tmp, named at the end).
logs=${ZUV_FLAKES_LOGS:-$(mktemp -d /tmp/zuv-flakes.XXXXXX)}
mkdir -p "$logs"
: >"$logs/failures.tsv"
cd "$build"
for server in "${servers[@]}"; do
    for round in $(seq 1 "$rounds"); do
        echo "=== $server, round $round of $rounds"
        log="$logs/$server-$round.log"
        ZUV_SOUND_SERVER=$server "$top/scripts/test-env.sh" \
            ctest -L 'audio|gui' --timeout 300 --output-on-failure "$@" >"$log" 2>&1 || true
        grep -E '^[0-9]+% tests passed' "$log" || echo "(no summary: see the run's output)"
        # ctest's list of failures: "    123 - Suite.Name (Failed)"; each line
        # becomes "server<TAB>test<TAB>how".
        sed -nE 's/^[[:space:]]*[0-9]+ - (.+) \((Failed|Timeout|Not Run|SEGFAULT|Subprocess aborted|Exception)\)[[:space:]]*$/\1\t\2/p' "$log" \
            | sed "s/^/$server\t/" >>"$logs/failures.tsv"
    done
done

echo
echo "=== failures per test over $rounds rounds (outputs: $logs)"
if [ ! -s "$logs/failures.tsv" ]; then
    echo "none"
    exit 0
fi
cut -f1,2 "$logs/failures.tsv" | sort | uniq -c | sort -rn \
    | awk -v r="$rounds" '{ n = $1; $1 = ""; sub(/^ /, ""); printf "%d/%d  %s\n", n, r, $0 }'
exit 1
