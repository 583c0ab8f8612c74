#!/usr/bin/env bash
# Times the whole program converting large generated tables against a baseline that only
# reads the input and writes as many bytes: bench/whole-program.sh BUILD_DIR
# MERK_BENCH_RECORDS (default 200000) and MERK_BENCH_RUNS (default 5) change the size and
# the number of timed runs (the baseline gets three times as many); the best run counts.
set -euo pipefail

build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
records=${MERK_BENCH_RECORDS:-200000}
runs=${MERK_BENCH_RUNS:-5}
baseline_runs=$((runs * 3))

merkext=$build/src/app/merkext
gen=$build/tools/gen-samples
baseline=$build/bench/bench-baseline
timer=$build/bench/bench-time
interactive=$build/bench/bench-interactive
for tool in "$merkext" "$gen" "$baseline" "$timer" "$interactive"; do
    if [ ! -x "$tool" ]; then
        echo "whole-program: $tool is not built" >&2
        exit 1
    fi
done

# The tables are cached per record count and generator binary; they take a few seconds to
# write and a few hundred MB of disk.
data=$root/build/bench-data/$records
stamp="$(cksum <"$gen") $records"
if [ "$(cat "$data/STAMP" 2>/dev/null)" != "$stamp" ]; then
    echo "generating $records-record tables in $data"
    rm -rf "$data"
    mkdir -p "$data"
    "$gen" --records "$records" "$data"
    echo "$stamp" >"$data/STAMP"
fi
work=$root/build/bench-data/out
mkdir -p "$work"
result=$work/result

# Best wall time of $1 runs of a command; sets best_s and best_kib (the peak resident set of
# the child in the best run). $2 is a file to remove before each run (or empty); the rest
# goes to bench-time, so it may start with -C DIR.
best_of() {
    local count=$1 clear=$2
    shift 2
    best_s=""
    best_kib=0
    local i s kib status
    for ((i = 0; i < count; i++)); do
        [ -n "$clear" ] && rm -f "$clear"
        sync
        "$timer" "$result" "$@" >/dev/null
        read -r s kib status <"$result"
        if [ "$status" -ne 0 ]; then
            echo "whole-program: '$*' ended with status $status" >&2
            exit 1
        fi
        if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
            best_s=$s
            best_kib=$kib
        fi
    done
}

size_of() { stat -c %s "$@" | awk '{ n += $1 } END { print n }'; }

echo "== whole program: $records records a table, best of $runs runs (baseline: $baseline_runs), merkext -q against bench-baseline"
printf '%-34s %9s %9s %8s %10s %8s %9s %10s %7s  %s\n' table "input MB" "output MB" "time s" \
    records/s MB/s "peak MiB" "baseline s" ratio target
missed=0
pgdbf_line=""
# name, converter option, ratio target, description
for entry in "DBF001 merkato 1.3 Merkato, dBASE III memos" \
    "DBF002 merkato 1.3 Merkato, dBASE IV memos" \
    "ORVALO orvalo 1.5 Orvalo, no memo"; do
    read -r name option target label <<<"$entry"
    inputs=("$data/$name.DBF")
    [ -f "$data/$name.DBT" ] && inputs+=("$data/$name.DBT")
    out=$work/$name.CVT
    rm -f "$out"
    (cd "$work" && "$merkext" -q "--$option" "$data/$name.DBF") >"$work/stdout"
    if ! grep -qx "Created File: .*$name.CVT" "$work/stdout"; then
        echo "whole-program: merkext did not report $name.CVT" >&2
        exit 1
    fi
    out_bytes=$(size_of "$out")
    in_bytes=$(size_of "${inputs[@]}")

    best_of "$runs" "$out" -C "$work" "$merkext" -q "--$option" "$data/$name.DBF"
    ours_s=$best_s
    ours_kib=$best_kib
    # The baseline takes a tenth of the time and varies more from run to run: more runs.
    best_of "$baseline_runs" "$work/baseline.out" "$baseline" "$work/baseline.out" "$out_bytes" "${inputs[@]}"
    base_s=$best_s
    rm -f "$out" "$work/baseline.out"

    awk -v name="$name $label" -v in_b="$in_bytes" -v out_b="$out_bytes" -v s="$ours_s" \
        -v kib="$ours_kib" -v base="$base_s" -v recs="$records" -v target="$target" 'BEGIN {
        ratio = s / base
        mark = ratio <= target ? "ok" : "MISSED"
        mem = kib / 1024 < 64 ? "ok" : "MISSED"
        printf "%-34s %9.1f %9.1f %8.3f %10.0f %8.1f %9.1f %10.3f %6.2fx  <= %.1fx %s, < 64 MiB %s\n",
            name, in_b / 1e6, out_b / 1e6, s, recs / s, in_b / 1e6 / s,
            kib / 1024, base, ratio, target, mark, mem
        exit (mark == "ok" && mem == "ok") ? 0 : 1
    }' || missed=1

    if [ "$name" = DBF001 ] && command -v pgdbf >/dev/null; then
        best_of "$runs" "" pgdbf -m "$data/$name.DBT" "$data/$name.DBF"
        pgdbf_line=$(awk -v s="$best_s" -v base="$base_s" -v kib="$best_kib" 'BEGIN {
            printf "pgdbf -m on DBF001 (output to /dev/null): %.3f s, %.2fx the baseline, peak %.1f MiB",
                s, s / base, kib / 1024 }')
    fi
done
[ -n "$pgdbf_line" ] && echo "$pgdbf_line"

# --check does a conversion's work without writing: at most the time of a one-thread
# conversion of the same table, with flat memory.
echo "== check: best of $runs runs, merkext -q --check against merkext -q --jobs 1"
printf '%-34s %9s %9s %9s %8s  %s\n' table "check s" "jobs 1 s" "peak MiB" ratio target
for entry in "DBF001 merkato" "DBF002 merkato" "ORVALO orvalo"; do
    read -r name option <<<"$entry"
    best_of "$runs" "" -C "$work" "$merkext" -q --check "--$option" "$data/$name.DBF"
    check_s=$best_s
    check_kib=$best_kib
    best_of "$runs" "$work/$name.CVT" -C "$work" "$merkext" -q --jobs 1 "--$option" "$data/$name.DBF"
    one_s=$best_s
    rm -f "$work/$name.CVT"
    awk -v name="$name" -v c="$check_s" -v o="$one_s" -v kib="$check_kib" 'BEGIN {
        ratio = c / o
        mark = ratio <= 1.0 ? "ok" : "MISSED"
        mem = kib / 1024 < 64 ? "ok" : "MISSED"
        printf "%-34s %9.3f %9.3f %9.1f %7.2fx  <= 1.0x %s, < 64 MiB %s\n", name, c, o, kib / 1024,
            ratio, mark, mem
        exit (mark == "ok" && mem == "ok") ? 0 : 1
    }' || missed=1
done

# The full-screen program's conversion: start line, live counter and final message through
# the terminal driver into a pseudo-terminal, against the same conversion without progress.
# Three times the runs: the two differ by less than the shared machine's noise.
interactive_runs=$((runs * 3))
echo "== interactive conversion: $interactive_runs pairs of runs, counter on a pseudo-terminal against no progress"
printf '%-34s %13s %9s %12s  %s\n' table "interactive s" "quiet s" "median ratio" target
for entry in "DBF001 merkato" "DBF002 merkato" "ORVALO orvalo"; do
    read -r name option <<<"$entry"
    read -r inter_s quiet_s ratio < <(cd "$work" && "$interactive" "$interactive_runs" "--$option" "$data/$name.DBF")
    awk -v name="$name" -v i="$inter_s" -v q="$quiet_s" -v ratio="$ratio" 'BEGIN {
        mark = ratio <= 1.1 ? "ok" : "MISSED"
        printf "%-34s %13.3f %9.3f %11.3fx  <= 1.1x %s\n", name, i, q, ratio, mark
        exit mark == "ok" ? 0 : 1
    }' || missed=1
done
[ "$missed" -eq 0 ] || echo "whole-program: a target was missed (see MISSED above)"
exit 0
