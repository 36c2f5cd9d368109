#!/usr/bin/env bash
# Prints what one host request costs: the median wall time of a whole metadata request (the host
# emulator starts, runs the plug-in, the plug-in answers, everything ends) and of a command that
# fails fast after the four host queries, then the plug-in process alone (started many times
# against one running emulator) and its peak resident memory (/usr/bin/time). /bin/true run the
# same way is the baseline: the cost of starting any process from the emulator.
#
#   run.sh CFHOST PLUGIN FAST_COMMAND [RUNS]
set -euo pipefail
cfhost=$1
plugin=$2
fast=$3
runs=${4:-50}
state=$(mktemp)
trap 'rm -f "$state"' EXIT
echo '{"api": "https://api.example.com", "token": "bearer eyJhbGciOiJIUzI1NiJ9.eyJ1c2VyX25hbWUiOiJhbGljZSJ9.c2ln", "user": "alice", "org": "dev-org"}' >"$state"
login=(-state "$state")

echo "plug-in: $plugin"
if command -v hyperfine >/dev/null; then
  hyperfine --style basic --warmup 5 --runs "$runs" -N -i \
    -n "metadata request (emulator + plug-in)" "$cfhost metadata $plugin" \
    -n "$fast after four queries (emulator + plug-in)" "$cfhost ${login[*]} run $plugin $fast" \
    -n "baseline: emulator + /bin/true" "$cfhost run /bin/true x" 2>&1 |
    grep -E '^Benchmark|Time \(mean|Range'
  # Medians, which hyperfine prints only in its export.
  export_file=$(mktemp)
  hyperfine --style none --warmup 3 --runs "$runs" -N -i --export-json "$export_file" \
    "$cfhost metadata $plugin" "$cfhost ${login[*]} run $plugin $fast" "$cfhost run /bin/true x" >/dev/null 2>&1
  python3 -c '
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print("median %7.2f ms  %s" % (r["median"] * 1000, r["command"].split("/")[-1]))
' "$export_file"
  rm -f "$export_file"
fi

echo "plug-in process alone, $runs runs against one emulator:"
printf '  %-34s ' "metadata request:"
"$cfhost" -repeat "$runs" metadata "$plugin"
printf '  %-34s ' "$fast after four queries:"
"$cfhost" "${login[@]}" -repeat "$runs" run "$plugin" "$fast"
printf '  %-34s ' "baseline /bin/true:"
"$cfhost" -repeat "$runs" run /bin/true x

# Peak memory of the plug-in process itself, the largest of 10 runs.
wrapper=$(mktemp)
sizes=$(mktemp)
trap 'rm -f "$state" "$wrapper" "$sizes"' EXIT
printf '#!/bin/sh\nexec /usr/bin/time -f %%M -a -o %s %s "$@"\n' "$sizes" "$plugin" >"$wrapper"
chmod +x "$wrapper"
peak() {
  : >"$sizes"
  for _ in $(seq 10); do "$cfhost" "$@" >/dev/null 2>&1 || true; done
  grep -E '^[0-9]+$' "$sizes" | sort -n | tail -1
}
echo "peak resident memory of the plug-in (KiB, largest of 10 runs):"
echo "  metadata request:                  $(peak metadata "$wrapper")"
echo "  $fast after four queries:   $(peak "${login[@]}" run "$wrapper" "$fast")"
