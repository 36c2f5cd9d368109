#!/usr/bin/env bash
# Writes cmake/korvane-link-order.txt: the functions a run of the plug-in executes, in the order the
# Linux release files lay them out (the linker's symbol ordering file, cmake/SelfContained.cmake).
# Code that runs together then sits together, so a run maps fewer pages of the file: the metadata
# request's functions first, then what every command runs, then what talking to the service adds.
# Functions the file leaves out still link, only placed after these; rerun this when the code that
# runs changes much (a stale list costs pages, never correctness).
#
#   bash tools/link-order/update.sh [BUILD_DIR]
# BUILD_DIR defaults to build/release; needs valgrind. Builds what it runs first.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
command -v valgrind >/dev/null || { echo "valgrind is missing" >&2; exit 1; }
cmake --build "$build" --target korvane cfhost korvane-sim >/dev/null
plugin=$build/src/app/korvane
host=$build/tools/cfhost/cfhost
sim=$build/tools/korvane-sim/korvane-sim

. scripts/lib/sim.sh
sim_workdir
export CF_COLOR=false LANG=
unset CF_TRACE LC_ALL
sim_start "$sim" --user order --org order-org --space-name order --space-guid 3c1d2e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f

# Each run of the plug-in under callgrind writes the functions it executed to a profile of its own.
mkdir "$work/runs"
cat >"$work/profiled" <<SCRIPT
#!/bin/sh
n=\$(ls "$work/runs" | wc -l)
exec valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/runs/\$(printf %03d "\$n").out" \
  "$PWD/$plugin" "\$@"
SCRIPT
chmod +x "$work/profiled"
run() { "$host" run "$work/profiled" "$@" >/dev/null 2>&1 || true; }
"$host" metadata "$work/profiled" >/dev/null
run korvane-show  # fails after the host's queries: what every command runs
run korvane-service-info
run korvane-create web-v1 web-v2 --label order-manual --manual
run korvane-list
run korvane-list -q
run korvane-show order-manual
run korvane-advance order-manual
run korvane-check-status order-manual --status running
run korvane-pause order-manual
run korvane-resume order-manual
run korvane-rollback order-manual
run korvane-show no-such-deployment
run korvane-delete order-manual --force

# Names in order of first appearance, run by run; recursion marks ('2) cut, unnamed code left out.
# The C library picks among variants of its string functions by the processor it runs on, and
# valgrind's is not the machine's: each variant named brings its siblings along.
nm "$plugin" | awk '$2 ~ /^[tTiW]$/ { print $3 }' >"$work/functions"
python3 - "$work/runs" cmake/korvane-link-order.txt "$work/functions" <<'PY'
import os, re, sys
runs, out, functions = sys.argv[1], sys.argv[2], sys.argv[3]
variant = re.compile(r"^(__\w+?)_(sse2|ssse3|sse4_1|sse4_2|avx2|avx|evex|avx512\w*|erms)(_|$)")
siblings = {}
for symbol in open(functions).read().split():
    m = variant.match(symbol)
    if m:
        siblings.setdefault(m.group(1), []).append(symbol)
# Code valgrind runs in place of the program's own, or shows under other names ("below main"): the
# start and the end of the process, and the string functions every run calls.
prelude = """_start __libc_start_main __libc_start_call_main _dl_relocate_static_pie __libc_setup_tls
_dl_aux_init __libc_init_secure __tunables_init _dl_non_dynamic_init __libc_init_first _init _fini
frame_dummy register_tm_clones deregister_tm_clones __do_global_dtors_aux free_mem __libc_csu_init
__strcmp_ __strlen_ __memcpy_ __memmove_ __mempcpy_ __memset_ __memchr_ __memcmp_ __strchr_
__strrchr_ __strncmp_ __rawmemchr_ __strnlen_ __wmemset_ __stpcpy_ __strcpy_""".split()
seen, order = set(), []
for name in prelude:
    family = [name] if not name.endswith("_") else sorted(
        x for x in siblings.get(name[:-1], []))
    for symbol in family:
        if symbol not in seen:
            seen.add(symbol)
            order.append(symbol)
for name in sorted(os.listdir(runs)):
    ids = {}
    for line in open(os.path.join(runs, name), errors="replace"):
        m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
        if not m:
            continue
        if m.group(2):
            ids[m.group(1)] = m.group(2).split("'")[0].strip()
        symbol = ids.get(m.group(1), "")
        if not symbol or symbol.startswith("0x") or symbol in seen:
            continue
        m = variant.match(symbol)
        for name in [symbol] + (sorted(siblings.get(m.group(1), [])) if m else []):
            if name not in seen:
                seen.add(name)
                order.append(name)
with open(out, "w") as f:
    f.write("\n".join(order) + "\n")
print("%s: %d functions from %d runs" % (out, len(order), len(os.listdir(runs))))
PY
