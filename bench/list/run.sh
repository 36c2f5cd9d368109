#!/usr/bin/env bash
# korvane-list of a space of 10,000 deployments (the 12.4 MB list answer of bench_json_summaries),
# run through the host emulator over HTTPS, side by side in one run with `curl -s` fetching the same
# body from the same service and with `curl -s | jq .` formatting it. Prints the median wall time
# (hyperfine) and the median peak resident memory (/usr/bin/time) of each, the plug-in process alone
# (started many times by one emulator), the decoding alone, the write calls of one list, and, when
# perf works here, where the plug-in's time goes.
#
#   bash bench/list/run.sh [BUILD_DIR] [RUNS]
# BUILD_DIR defaults to build/release; RUNS to 20. Build first:
#   cmake --build --preset release --target korvane cfhost korvane-sim bench_json_summaries
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
runs=${2:-20}
count=10000
plugin=$build/src/app/korvane
host=$build/tools/cfhost/cfhost
sim=$build/tools/korvane-sim/korvane-sim
writer=$build/bench/json/bench_json_summaries
for program in "$plugin" "$host" "$sim" "$writer"; do
  [ -x "$program" ] || {
    echo "missing $program; build with: cmake --build --preset release --target korvane cfhost korvane-sim bench_json_summaries" >&2
    exit 1
  }
done
# jq (Debian's) is the formatting baseline; only this benchmark needs it, so it is installed here.
if ! command -v jq >/dev/null 2>&1; then
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends jq
fi
command -v hyperfine >/dev/null || { echo "hyperfine is missing (bash scripts/install-deps.sh)" >&2; exit 1; }

. scripts/lib/sim.sh
sim_workdir

"$writer" --write "$work/list.json" "$count"
# Uncompressed, as curl -s asks: the service's brotli would cost seconds of its own time per answer.
# The service writes the login as cf keeps it.
space=7e6d5c4b-3a29-4817-9f6e-5d4c3b2a1908
sim_start "$sim" --list-body "$work/list.json" --no-compression --user bench --org retail-org \
  --space-name production --space-guid "$space"
export CF_COLOR=false LANG=
unset CF_TRACE LC_ALL
list_url=$url/v1/$space/update/
curl_cmd="curl -s --cacert $SSL_CERT_FILE -H 'Authorization: $token' $list_url"

# One list first: it must succeed with one row per deployment.
"$host" run "$plugin" korvane-list >"$work/table" || { echo "korvane-list failed:" >&2; head -5 "$work/table" >&2; exit 1; }
rows=$(($(wc -l <"$work/table") - 4))  # the command line, OK, an empty line, the headers
[ "$rows" = "$count" ] || { echo "korvane-list printed $rows rows, expected $count" >&2; exit 1; }

echo "korvane-list of $count deployments: answer of $(wc -c <"$work/list.json") bytes over HTTPS, table of $(wc -c <"$work/table") bytes"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"

echo
echo "wall time, $runs runs each (hyperfine; output to /dev/null):"
hyperfine --style none --warmup 3 --runs "$runs" --export-json "$work/wall.json" \
  -n "curl -s" "$curl_cmd" \
  -n "curl -s | jq ." "$curl_cmd | jq ." \
  -n "cfhost + korvane-list" "$host run $plugin korvane-list" \
  -n "cfhost + korvane-list -q" "$host run $plugin korvane-list -q" \
  -n "cfhost + /bin/true (the emulator's own cost)" "$host run /bin/true x" >/dev/null 2>&1
python3 -c '
import json, sys
results = json.load(open(sys.argv[1]))["results"]
curl = results[0]["median"]
for r in results:
    print("  %-46s median %7.1f ms  min %7.1f ms  (%.2fx curl -s)" % (
        r["command"], r["median"] * 1000, r["min"] * 1000, r["median"] / curl))
' "$work/wall.json"

echo
echo "the plug-in process alone, $runs runs against one emulator (cfhost -repeat):"
printf '  %-26s ' "korvane-list:"
"$host" -repeat "$runs" run "$plugin" korvane-list
printf '  %-26s ' "korvane-list -q:"
"$host" -repeat "$runs" run "$plugin" korvane-list -q
printf '  %-26s ' "/bin/true:"
"$host" -repeat "$runs" run /bin/true x

# Median of a column of numbers.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rss_runs=$(( runs < 10 ? runs : 10 ))
wrapper=$work/wrapper
sizes=$work/sizes
printf '#!/bin/sh\nexec /usr/bin/time -f %%M -a -o %s %s "$@"\n' "$sizes" "$plugin" >"$wrapper"
chmod +x "$wrapper"
peak() {  # peak() COMMAND...: median of the peak resident memory that COMMAND leaves in $sizes, in KiB
  : >"$sizes"
  for _ in $(seq "$rss_runs"); do "$@" >/dev/null 2>&1 || true; done
  grep -E '^[0-9]+$' "$sizes" | median
}
echo
echo "peak resident memory, median of $rss_runs runs (/usr/bin/time, KiB):"
echo "  curl -s:                  $(peak /usr/bin/time -f %M -a -o "$sizes" sh -c "exec $curl_cmd")"
echo "  jq . after curl -s:       $(peak sh -c "$curl_cmd | /usr/bin/time -f %M -a -o $sizes jq .")"
echo "  korvane-list:             $(peak "$host" run "$wrapper" korvane-list)"
echo "  korvane-list -q:          $(peak "$host" run "$wrapper" korvane-list -q)"
echo "  (the answer itself:       $(( $(wc -c <"$work/list.json") / 1024 )))"

echo
echo "decoding the same answer in memory (bench_json_summaries):"
echo "  $("$writer" "$count" "$runs")"

if command -v strace >/dev/null 2>&1; then
  printf '#!/bin/sh\nexec strace -f -qq -e trace=write,writev -o %s %s "$@"\n' "$work/writes" "$plugin" >"$wrapper"
  "$host" run "$wrapper" korvane-list >/dev/null
  echo
  echo "write calls of one korvane-list (strace): $(grep -c -E '^[0-9]+ +writev?\(1,' "$work/writes") to standard output," \
    "$(grep -c -E 'writev?\(' "$work/writes") in all"
fi

# Where the plug-in's time goes: perf samples of one list, shares of the frames that name the stages.
if perf record -q -o "$work/probe.data" true >/dev/null 2>&1; then
  printf '#!/bin/sh\nexec perf record -q -F 20000 -g -o %s %s "$@"\n' "$work/perf.data" "$plugin" >"$wrapper"
  for _ in 1 2 3; do "$host" run "$wrapper" korvane-list >/dev/null 2>&1; done  # the last one counts
  perf report -i "$work/perf.data" --children --stdio -g none --percent-limit 0.5 \
    --sort symbol 2>/dev/null >"$work/report" || true
  echo
  echo "where korvane-list spends its time (perf, inclusive share of the samples of one run):"
  share() {  # share LABEL REGEX: the largest inclusive share among symbols matching REGEX
    local p
    p=$({ grep -E "$2" "$work/report" || true; } | awk '{ gsub("%", "", $1); if ($1 + 0 > m) m = $1 + 0 } END { printf "%.1f", m }')
    printf '  %-46s %5s%%\n' "$1" "$p"
  }
  share "page faults (memory touched the first time)" 'exc_page_fault '
  share "copying memory (memmove)" '__memmove'
  share "TLS reads (SSL_read)" 'SSL_read '
  share "checking the whole document (simdjson DOM)" 'json::.*validate'
  share "decoding the summaries (simdjson on demand)" 'json::decodeRoot'
  share "building and writing the table" 'PrintDeploySummaryTable'
  share "  of it, laying out the table (Table::Print)" 'ui::Table::Print'
  share "writing to standard output (write)" 'ksys_write'
  echo "  (perf samples: $(perf report -i "$work/perf.data" --stdio 2>/dev/null | sed -n 's/^# Samples: \([^ ]*\).*/\1/p' | head -1))"
fi
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
