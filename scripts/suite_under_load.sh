#!/usr/bin/env bash
# Runs the whole suite on a busy machine, as it runs beside other work: one busy process
# per processor this script may use (nproc; under taskset, the processors it allows), each
# pinned to one of them, while ./test and ./test --asan run N times. Prints every test
# that failed in any run with its output; the exit status is 1 when any failed.
#   scripts/suite_under_load.sh [N]     (N = 3 when not given)
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [number of runs, at least 1]" >&2
  exit 2
fi

# The processors this process may run on, one per line ("0-3,8" gives 0 1 2 3 8).
allowed_cpus() {
  local list range
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
  for range in ${list//,/ }; do
    if [[ "$range" == *-* ]]; then seq "${range%-*}" "${range#*-}"; else echo "$range"; fi
  done
}

logs=$(mktemp -d /tmp/suite_under_load_XXXXXX)
busy_pids=()
end_busy_processes() {
  local pid
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null; done
  busy_pids=()
}
trap 'end_busy_processes; rm -rf "$logs"' EXIT
trap 'exit 130' INT TERM

# Both builds first, so the runs measure the tests and not the compiler.
./test -N >"$logs/build.log" 2>&1 || { cat "$logs/build.log"; exit 1; }
./test --asan -N >"$logs/build-asan.log" 2>&1 || { cat "$logs/build-asan.log"; exit 1; }

cpus=$(allowed_cpus)
processors=$(nproc)
echo "busy processes: $processors, on processors $(echo $cpus | tr ' ' ','); $runs run(s) of ./test and ./test --asan"
for cpu in $(echo "$cpus" | head -n "$processors"); do
  taskset -c "$cpu" bash -c 'while :; do :; done' &
  busy_pids+=("$!")
done

failed=0
for run in $(seq 1 "$runs"); do
  for mode in plain asan; do
    log="$logs/$mode-$run.log"
    args=()
    [ "$mode" = asan ] && args=(--asan)
    started=$(date +%s)
    ./test "${args[@]}" >"$log" 2>&1
    status=$?
    echo "run $run, ./test ${args[*]}: status $status in $(( $(date +%s) - started )) s, $(uptime | sed 's/.*load average/load average/')"
    [ "$status" -eq 0 ] && continue
    failed=1
    # Each failed test with its output: ctest prints the output after the test's line.
    awk -v run="$run" -v mode="$mode" '
      /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
        showing = ($0 ~ /\*\*\*|Failed|Timeout|Exception/ && $0 !~ /Passed/)
        if (showing) print "---- run " run " (" mode "): " $0
        next
      }
      /^ *Start +[0-9]+: / { showing = 0; next }
      /^[0-9]+% tests passed/ { showing = 0 }
      showing { print }
    ' "$log"
    if ! grep -q '^ *[0-9]*/[0-9]* Test' "$log"; then
      echo "---- run $run ($mode): no test ran"
      tail -n 30 "$log"
    fi
  done
done
end_busy_processes
if [ "$failed" -ne 0 ]; then
  echo "Some tests failed under load (above)."
  exit 1
fi
echo "All runs passed under load."
