#!/usr/bin/env bash
# The page host on a busy machine: busy processes beside it (BUSY of them, 4 unless set; with CPUS, a
# taskset list such as "0", they, the host and its callers share those processors; with NICE, the host
# and its callers run at that niceness, so that the busy processes come first), then the callers
# beyond the slots, the token holder during an idle flood and during floods of half requests and idle
# connections from one address or 600, and large calls at once with and without a length. Needs the
# benchmarks built (see README): build-bench/bin, or the folder given.
#   bash bench/wirecall_host_load.sh [BENCH_DIR] [benchmark filter of bench_wirecall_host_load]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-bench/bin}
filter=${2:-.}
busy=${BUSY:-4}
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
run=("${pin[@]}" nice -n "${NICE:-0}")
pids=()
stop_busy() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap stop_busy EXIT
for ((i = 0; i < busy; i++)); do
  "${pin[@]}" yes > /dev/null &
  pids+=($!)
done
echo "busy processes: $busy ${CPUS:+on processors $CPUS} ${NICE:+(host at niceness $NICE)}; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"${run[@]}" "$bin/bench_wirecall_host_load" --benchmark_filter="$filter"
if [ "$filter" = . ]; then
  "${run[@]}" "$bin/bench_wirecall_host_memory" --benchmark_filter='Incompressible/calls:(16/MiB:60|8/MiB:63)/'
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
