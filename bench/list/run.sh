#!/usr/bin/env bash
# korvane-list of a space of 10,000 and of 100,000 deployments (list answers of bench_json_summaries,
# 12.4 MB and 124 MB), run through the host emulator over HTTPS, side by side in one run with
# `curl -s` fetching the same body from the same service. Prints, for each size, the median wall
# time (hyperfine) and the median peak resident memory (/usr/bin/time) of curl -s, korvane-list and
# korvane-list -q; then the peak memory of a command that gets a 64 MiB error answer, the text it
# shows, the same for a list answer that inflates to 1 GiB of white space, and the JSON kernel
# chosen at run time on this machine. First, korvane-service-info (one small answer) as the plug-in
# process alone (started many times against one running host emulator) beside `curl -s` of the same
# address, and the peak memory of a metadata request; KORVANE_OTHER_PLUGIN names another plug-in file
# (an earlier release, say) to measure in the same run.
#
#   bash bench/list/run.sh [BUILD_DIR] [RUNS]
# BUILD_DIR defaults to build/release; RUNS to 10. Build first:
#   cmake --build --preset release --target korvane cfhost korvane-sim bench_json_summaries
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
runs=${2:-10}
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
command -v hyperfine >/dev/null || { echo "hyperfine is missing (bash scripts/install-deps.sh)" >&2; exit 1; }

. scripts/lib/sim.sh
sim_workdir
export CF_COLOR=false LANG=
unset CF_TRACE LC_ALL
space=7e6d5c4b-3a29-4817-9f6e-5d4c3b2a1908

# Median of a column of numbers.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
sizes=$work/sizes
wrapper=$work/wrapper
printf '#!/bin/sh\nexec /usr/bin/time -f %%M -a -o %s %s "$@"\n' "$sizes" "$plugin" >"$wrapper"
chmod +x "$wrapper"
peak() {  # peak COMMAND...: median peak resident memory (MiB) that COMMAND leaves in $sizes
  : >"$sizes"
  for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1 || true; done
  grep -E '^[0-9]+$' "$sizes" | median | awk '{ printf "%.1f", $1 / 1024 }'
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start;" \
  "JSON kernel chosen at run time: $("$writer" 1000 1 | sed 's/.*kernel=//')"
# One small answer: the fixed cost of a command that talks to the service.
sim_start "$sim" --user bench --org retail-org --space-name production --space-guid "$space"
hyperfine -N --style none --warmup 5 --runs $((runs * 5)) --export-json "$work/info.json" \
  -n "curl -s" "curl -s --cacert $SSL_CERT_FILE $url/v1/info/" >/dev/null 2>&1
info_curl_ms=$(python3 -c 'import json, sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$work/info.json")
printf '\n%-44s %10s %12s\n' "service information" "median" "x curl -s"
printf '%-44s %7s ms %11s\n' "curl -s of /v1/info/" "$info_curl_ms" "1.00x"
for file in "$plugin" ${KORVANE_OTHER_PLUGIN:-}; do
  alone=$("$host" -repeat $((runs * 5)) run "$file" korvane-service-info | sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p')
  printf '%-44s %7s ms %10.2fx\n' "korvane-service-info, plug-in alone ($(basename "$file"))" "$alone" \
    "$(awk -v a="$alone" -v c="$info_curl_ms" 'BEGIN { print a / c }')"
done
printf '%-44s %7s MiB\n' "metadata request, peak (plug-in under /usr/bin/time)" \
  "$(peak "$host" metadata "$wrapper")"
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=

printf '\n%-9s %-26s %12s %12s %10s %12s\n' "space" "what" "median wall" "x curl -s" "peak MiB" "x curl -s"
for count in 10000 100000; do
  "$writer" --write "$work/list.json" "$count"
  # Uncompressed, as curl -s asks.
  sim_start "$sim" --list-body "$work/list.json" --no-compression --user bench --org retail-org \
    --space-name production --space-guid "$space"
  curl_cmd="curl -s --cacert $SSL_CERT_FILE -H @$work/auth $url/v1/$space/update/"
  "$host" run "$plugin" korvane-list -q >"$work/ids"
  [ "$(wc -l <"$work/ids")" = "$count" ] || { echo "korvane-list -q printed $(wc -l <"$work/ids") ids, expected $count" >&2; exit 1; }
  hyperfine --style none --warmup 2 --runs "$runs" --export-json "$work/wall.json" \
    -n "curl -s" "$curl_cmd" \
    -n "korvane-list" "$host run $plugin korvane-list" \
    -n "korvane-list -q" "$host run $plugin korvane-list -q" >/dev/null 2>&1
  curl_mib=$(peak /usr/bin/time -f %M -a -o "$sizes" sh -c "exec $curl_cmd")
  list_mib=$(peak "$host" run "$wrapper" korvane-list)
  quiet_mib=$(peak "$host" run "$wrapper" korvane-list -q)
  python3 - "$work/wall.json" "$count" "$curl_mib" "$list_mib" "$quiet_mib" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
count = sys.argv[2]
mib = [float(x) for x in sys.argv[3:6]]
curl = results[0]["median"]
for r, m in zip(results, mib):
    print("%-9s %-26s %9.1f ms %11.2fx %10.1f %11.2fx" % (
        count, r["command"], r["median"] * 1000, r["median"] / curl, m, m / mib[0]))
PY
  echo "          (answer of $(( $(wc -c <"$work/list.json") / 1024 / 1024 )) MiB)"
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=
done

# A 64 MiB error answer from a plain HTTP service of its own.
python3 - "$work/port" <<'PY' &
import http.server, sys
body = b"<html>" + b"x" * (64 << 20) + b"</html>"
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(502)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write(str(s.server_port))
s.serve_forever()
PY
error_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
export CF_KORVANE_ENDPOINT=http://127.0.0.1:$(cat "$work/port")
echo
echo "a 64 MiB error answer (korvane-list): peak $(peak "$host" run "$wrapper" korvane-list) MiB; it shows:"
"$host" run "$plugin" korvane-list >"$work/error-out" 2>&1 || true  # the command fails, as it should
tail -n +3 "$work/error-out" | cut -c1-60 | head -3
grep -o '\[\.\.\. [0-9]* more bytes not shown\].*' "$work/error-out" | head -1 || true
kill "$error_pid"; wait "$error_pid" 2>/dev/null || true

# A white-space bomb: a list answer of 1 MiB of gzip that inflates to one entry followed by 1 GiB of
# white space (gzip members one after the other). It is refused at the list's limit; the figure is
# the memory it takes to get there.
python3 - "$work/port2" <<'PY' &
import gzip, http.server, sys
blank = gzip.compress(b" " * (16 << 20), 9)
body = gzip.compress(b'{"a":{"_id":"1","label":"x"},', 9) + blank * 64 + gzip.compress(b'"b":{"_id":"2"}}', 9)
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the plug-in stops reading at its limit
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write("%d %d\n" % (s.server_port, len(body)))
s.serve_forever()
PY
bomb_pid=$!
for _ in $(seq 400); do [ -s "$work/port2" ] && break; sleep 0.05; done
read -r bomb_port bomb_bytes <"$work/port2"
export CF_KORVANE_ENDPOINT=http://127.0.0.1:$bomb_port
echo
echo "a white-space bomb ($((bomb_bytes / 1024)) KiB of gzip, 1 GiB inflated; korvane-list):" \
  "peak $(peak "$host" run "$wrapper" korvane-list) MiB; it shows:"
"$host" run "$plugin" korvane-list 2>&1 | tail -n 2 | cut -c1-100 || true  # it fails, as it should
kill "$bomb_pid"; wait "$bomb_pid" 2>/dev/null || true

echo
echo "decoding alone, in memory (bench_json_summaries, 10,000): $("$writer" 10000 "$runs")"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
