#!/usr/bin/env bash
# The whole program against the I/O floor: bench/whole-program.sh [--large] BUILD_DIR
#
# The floor is io_floor -n (bench/io_floor.c): one thread reads every input whole in 1 MiB
# reads while another writes as many bytes as the conversion's output into a fresh temporary
# file, which is renamed over the output once the reads are done too; the file semantics of
# the program, with nothing parsed or formatted. The program and the floor run in alternating
# pairs on the same inputs (the order turns from pair to pair), with an output of the same
# size, fresh on both sides (removed before each run) and then replacing on both sides (each
# run renames its file over the one its last run left). Each figure is the median of the
# pairs' ratios, with their quartiles beside it, so that the shared machine's load falls on
# both sides alike; /proc/loadavg is printed before and after every row.
#
# Rows: each generated table, fresh and replacing, with the CPU of the default against
# --jobs 1; --check against a one-thread conversion; --salvage of a valid table against its
# conversion; the peak memory of a conversion and of a
# check of a two-record table with a 100 MB memo; the full-screen conversion against the
# quiet one; the start-up against /bin/true (bench/startup.sh).
#   --large or MERK_BENCH_LARGE=1  adds 2000000 records (about 7 GB of tables, generated once)
#   MERK_BENCH_RECORDS  record counts to measure (default "200000")
#   MERK_BENCH_PAIRS    pairs per figure (default 9, at least 9 for the targets)
#   MERK_BENCH_PROGRAM  the program to measure (default BUILD_DIR/src/app/merkext)
#   MERK_BENCH_BEFORE   an earlier build of it: its check is timed in the same turns as the
#                       program's, and its start-up in the same rounds
set -euo pipefail

large=${MERK_BENCH_LARGE:-0}
if [ "${1:-}" = --large ]; then
    large=1
    shift
fi
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
records_list=${MERK_BENCH_RECORDS:-200000}
[ "$large" = 1 ] && records_list="$records_list 2000000"
pairs=${MERK_BENCH_PAIRS:-9}

merkext=${MERK_BENCH_PROGRAM:-$build/src/app/merkext}
before=${MERK_BENCH_BEFORE:-}
gen=$build/tools/gen-samples
floor=$build/bench/io_floor
timer=$build/bench/bench-time
interactive=$build/bench/bench-interactive
big_memo=$build/bench/bench-big-memo
for tool in "$merkext" "$gen" "$floor" "$timer" "$interactive" "$big_memo" ${before:+"$before"}; do
    if [ ! -x "$tool" ]; then
        echo "whole-program: $tool is not built" >&2
        exit 1
    fi
done

# Sets data to the directory of generated tables, made by `$@` when the generator or the
# arguments changed; 200,000 records take a few seconds to write and about 700 MB of disk,
# 2,000,000 ten times that.
tables_in() {
    data=$root/build/bench-data/$1
    shift
    local stamp
    stamp="$(cksum <"$1") ${*:2}"
    if [ "$(cat "$data/STAMP" 2>/dev/null)" != "$stamp" ]; then
        echo "generating $data"
        rm -rf "$data"
        mkdir -p "$data"
        "$@" >/dev/null
        echo "$stamp" >"$data/STAMP"
    fi
}
tables_for() { tables_in "$1" "$gen" --records "$1" "$root/build/bench-data/$1"; }
work=$root/build/bench-data/out
mkdir -p "$work"
result=$work/result

load() { cut -d' ' -f1-3 /proc/loadavg; }

# One timed run; sets run_s, run_kib and run_cpu. $1 is a file to remove first (or empty);
# the rest goes to bench-time, so it may start with -C DIR. Dirty pages of earlier runs are
# written out before the clock starts.
run_once() {
    local clear=$1 status
    shift
    [ -n "$clear" ] && rm -f "$clear"
    sync
    "$timer" "$result" "$@" >/dev/null
    read -r run_s run_kib status run_cpu <"$result"
    if [ "$status" -ne 0 ]; then
        echo "whole-program: '$*' ended with status $status" >&2
        exit 1
    fi
}

# The median of the numbers on standard input, and their quartiles as "Q1-Q3".
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
quartiles() {
    sort -g | awk '{ v[NR] = $1 } END {
        lo = int((NR + 3) / 4); hi = NR + 1 - lo; printf "%.2f-%.2f\n", v[lo], v[hi] }'
}
# $1 / $2 pair by pair over two lists of numbers (one string each), one ratio a line.
ratios() { paste <(tr ' ' '\n' <<<"$1") <(tr ' ' '\n' <<<"$2") | awk 'NF == 2 { print $1 / $2 }'; }
median_ratio() { ratios "$1" "$2" | median; }
spread_ratio() { ratios "$1" "$2" | quartiles; }
median_of() { tr ' ' '\n' <<<"$1" | awk 'NF' | median; }

size_of() { stat -c %s "$@" | awk '{ n += $1 } END { printf "%.0f\n", n }'; }

# A ratio as it is printed.
as_ratio() { printf '%.2fx' "$1"; }

missed=0
# Sets verdict to "ok" or "MISSED" for $1 <= $2 and remembers a miss.
mark() {
    if awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; then
        verdict=ok
    else
        verdict=MISSED
        missed=1
    fi
}

# name, converter option, description
tables=("DBF001 merkato Merkato, dBASE III memos" "DBF002 merkato Merkato, dBASE IV memos"
    "ORVALO orvalo Orvalo, no memo")

pgdbf_line=""
for records in $records_list; do
    tables_for "$records"
    target=1.3
    [ "$records" -ge 1000000 ] && target=1.4
    echo "== whole program: $records records a table against io_floor -n, medians of $pairs alternating pairs (quartiles)"
    printf '%-44s %-32s %-32s %6s\n' "" "--------- fresh output ---------" \
        "-------- output replaced -------" "def/j1"
    printf '%-30s %6s %6s %6s %6s %6s %-11s %6s %6s %6s %-11s %6s %5s  %s\n' table "in MB" \
        "out MB" "ours s" "floor" ratio "(quartiles)" "ours s" "floor" ratio "(quartiles)" CPU \
        "MiB" "load before / after"
    for entry in "${tables[@]}"; do
        read -r name option label <<<"$entry"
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
        load_before=$(load)

        ours=() floors=() ours_cpu=() j1_cpu=() ours_r=() floors_r=()
        peak=0
        run_ours() {
            run_once "$1" -C "$work" "$merkext" -q "--$option" "$data/$name.DBF"
            if [ "$run_kib" -gt "$peak" ]; then peak=$run_kib; fi
        }
        run_floor() { run_once "$1" "$floor" -n "$work/floor.out" "$out_bytes" "${inputs[@]}"; }
        run_j1() { run_once "$out" -C "$work" "$merkext" -q --jobs 1 "--$option" "$data/$name.DBF"; }
        # Fresh outputs: the program, the floor and --jobs 1 (for its CPU), the order turning
        # each time.
        for ((i = 0; i < pairs; i++)); do
            for ((k = 0; k < 3; k++)); do
                case $(((i + k) % 3)) in
                0) run_ours "$out"; ours+=("$run_s"); ours_cpu+=("$run_cpu") ;;
                1) run_floor "$work/floor.out"; floors+=("$run_s") ;;
                2) run_j1; j1_cpu+=("$run_cpu") ;;
                esac
            done
        done
        # Outputs replaced: each run renames its file over the one the last run left.
        run_ours ""
        run_floor ""
        for ((i = 0; i < pairs; i++)); do
            if ((i % 2)); then
                run_floor ""; floors_r+=("$run_s")
                run_ours ""; ours_r+=("$run_s")
            else
                run_ours ""; ours_r+=("$run_s")
                run_floor ""; floors_r+=("$run_s")
            fi
        done
        rm -f "$out" "$work/floor.out"

        fresh=$(median_ratio "${ours[*]}" "${floors[*]}")
        replaced=$(median_ratio "${ours_r[*]}" "${floors_r[*]}")
        cpu=$(median_ratio "${ours_cpu[*]}" "${j1_cpu[*]}")
        awk -v name="$name $label" -v in_b="$in_bytes" -v out_b="$out_bytes" \
            -v os="$(median_of "${ours[*]}")" -v fs="$(median_of "${floors[*]}")" \
            -v osr="$(median_of "${ours_r[*]}")" -v fsr="$(median_of "${floors_r[*]}")" \
            -v fresh="$fresh" -v fq="($(spread_ratio "${ours[*]}" "${floors[*]}"))" \
            -v replaced="$replaced" -v rq="($(spread_ratio "${ours_r[*]}" "${floors_r[*]}"))" \
            -v cpu="$cpu" -v kib="$peak" -v load="$load_before / $(load)" 'BEGIN {
            printf "%-30s %6.1f %6.1f %6.3f %6.3f %5.2fx %-11s %6.3f %6.3f %5.2fx %-11s %5.2fx %5.1f  %s\n",
                name, in_b / 1e6, out_b / 1e6, os, fs, fresh, fq, osr, fsr, replaced, rq, cpu,
                kib / 1024, load
        }'
        mark "$fresh" "$target"
        line="    targets: fresh $(as_ratio "$fresh") <= ${target}x $verdict,"
        mark "$replaced" "$target"
        line+=" replaced $(as_ratio "$replaced") <= ${target}x $verdict,"
        mark "$cpu" 1.4
        line+=" CPU default / --jobs 1 $(as_ratio "$cpu") <= 1.4x $verdict,"
        mark "$peak" 65535
        echo "$line peak $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') MiB < 64 MiB $verdict"

        if [ "$name" = DBF001 ] && [ "$records" = 200000 ] && command -v pgdbf >/dev/null; then
            run_once "" pgdbf -m "$data/$name.DBT" "$data/$name.DBF"
            pgdbf_line="pgdbf -m on DBF001 (output to /dev/null): $run_s s, peak $((run_kib / 1024)) MiB"
        fi
    done
done
[ -n "$pgdbf_line" ] && echo "$pgdbf_line"

# --check does a conversion's work without writing; its time beside a one-thread conversion
# of the same table (medians of alternating turns), its memory, and with MERK_BENCH_BEFORE
# the earlier build's check in the same turns.
tables_for "${records_list%% *}"
turns=2
[ -n "$before" ] && turns=3
echo "== check: $pairs alternating turns, merkext -q --check against merkext -q --jobs 1 (load $(load))"
printf '%-34s %9s %9s %9s %8s %-11s' table "check s" "jobs 1 s" "peak MiB" ratio "(quartiles)"
[ -n "$before" ] && printf ' %9s %8s %-11s' "before s" "/ before" "(quartiles)"
echo
for entry in "${tables[@]}"; do
    read -r name option _ <<<"$entry"
    checks=() ones=() befores=()
    check_peak=0
    for ((i = 0; i < pairs; i++)); do
        for ((k = 0; k < turns; k++)); do
            case $(((i + k) % turns)) in
            0)
                run_once "" -C "$work" "$merkext" -q --check "--$option" "$data/$name.DBF"
                checks+=("$run_s")
                if [ "$run_kib" -gt "$check_peak" ]; then check_peak=$run_kib; fi
                ;;
            1)
                run_once "$work/$name.CVT" -C "$work" "$merkext" -q --jobs 1 "--$option" \
                    "$data/$name.DBF"
                ones+=("$run_s")
                ;;
            2)
                run_once "" -C "$work" "$before" -q --check "--$option" "$data/$name.DBF"
                befores+=("$run_s")
                ;;
            esac
        done
    done
    rm -f "$work/$name.CVT"
    printf '%-34s %9.3f %9.3f %9.1f %7.2fx %-11s' "$name" \
        "$(median_of "${checks[*]}")" "$(median_of "${ones[*]}")" \
        "$(awk -v k="$check_peak" 'BEGIN { print k / 1024 }')" \
        "$(median_ratio "${checks[*]}" "${ones[*]}")" \
        "($(spread_ratio "${checks[*]}" "${ones[*]}"))"
    if [ -n "$before" ]; then
        printf ' %9.3f %7.2fx %-11s' "$(median_of "${befores[*]}")" \
            "$(median_ratio "${checks[*]}" "${befores[*]}")" \
            "($(spread_ratio "${checks[*]}" "${befores[*]}"))"
    fi
    mark "$check_peak" 65535
    echo " < 64 MiB $verdict"
done

# --salvage of a valid table writes the conversion's bytes with the conversion's work; its
# time beside the conversion's (default jobs, fresh outputs, alternating turns), at most 1.05x.
echo "== salvage: $pairs alternating turns, merkext -q --salvage against merkext -q (load $(load))"
printf '%-34s %9s %9s %9s %8s %-11s\n' table "salvage s" "convert s" "peak MiB" ratio "(quartiles)"
for entry in "${tables[@]}"; do
    read -r name option _ <<<"$entry"
    salvages=() converts=()
    salvage_peak=0
    for ((i = 0; i < pairs; i++)); do
        for ((k = 0; k < 2; k++)); do
            if [ $(((i + k) % 2)) -eq 0 ]; then
                # Its summary line goes to standard error: not shown here.
                run_once "$work/$name.CVT" -C "$work" "$merkext" -q --salvage "--$option" \
                    "$data/$name.DBF" 2>/dev/null
                salvages+=("$run_s")
                if [ "$run_kib" -gt "$salvage_peak" ]; then salvage_peak=$run_kib; fi
            else
                run_once "$work/$name.CVT" -C "$work" "$merkext" -q "--$option" "$data/$name.DBF"
                converts+=("$run_s")
            fi
        done
    done
    rm -f "$work/$name.CVT"
    ratio=$(median_ratio "${salvages[*]}" "${converts[*]}")
    mark "$ratio" 1.05
    printf '%-34s %9.3f %9.3f %9.1f %7.2fx %-11s <= 1.05x %s\n' "$name" \
        "$(median_of "${salvages[*]}")" "$(median_of "${converts[*]}")" \
        "$(awk -v k="$salvage_peak" 'BEGIN { print k / 1024 }')" "$ratio" \
        "($(spread_ratio "${salvages[*]}" "${converts[*]}"))" "$verdict"
done

# Memory: a two-record table whose first memo is 100 MB, converted and checked in turn. A
# memo of any size is to cost neither its size; the check at most 2 MiB more than the
# conversion. The peaks are the largest of three runs each.
memo_bytes=100000000
tables_in big-memo "$big_memo" "$root/build/bench-data/big-memo" "$memo_bytes"
echo "== memory: a two-record table with a memo of $((memo_bytes / 1000000)) MB, peak of 3 alternating pairs (load $(load))"
printf '%-34s %9s %9s %9s %9s\n' "" "convert s" "peak MiB" "check s" "peak MiB"
convert_peak=0 check_peak=0 converts=() checks=()
for ((i = 0; i < 3; i++)); do
    for ((k = 0; k < 2; k++)); do
        if (((i + k) % 2 == 0)); then
            run_once "$work/BIGMEMO.CVT" -C "$work" "$merkext" -q --merkato "$data/BIGMEMO.DBF"
            converts+=("$run_s")
            if [ "$run_kib" -gt "$convert_peak" ]; then convert_peak=$run_kib; fi
        else
            run_once "" -C "$work" "$merkext" -q --check --merkato "$data/BIGMEMO.DBF"
            checks+=("$run_s")
            if [ "$run_kib" -gt "$check_peak" ]; then check_peak=$run_kib; fi
        fi
    done
done
rm -f "$work/BIGMEMO.CVT"
mark "$check_peak" $((convert_peak + 2048))
check_verdict=$verdict
mark "$convert_peak" 65535
printf '%-34s %9.3f %9.1f %9.3f %9.1f  check <= conversion + 2 MiB %s, < 64 MiB %s\n' \
    "BIGMEMO Merkato, dBASE III memos" "$(median_of "${converts[*]}")" \
    "$(awk -v k="$convert_peak" 'BEGIN { print k / 1024 }')" "$(median_of "${checks[*]}")" \
    "$(awk -v k="$check_peak" 'BEGIN { print k / 1024 }')" "$check_verdict" "$verdict"

# The full-screen program's conversion: start line, live counter and final message through
# the terminal driver into a pseudo-terminal, against the same conversion without progress.
tables_for "${records_list%% *}"
interactive_runs=$((pairs * 2 + 1))
echo "== interactive conversion: $interactive_runs pairs of runs, counter on a pseudo-terminal against no progress (load $(load))"
printf '%-34s %13s %9s %12s  %s\n' table "interactive s" "quiet s" "median ratio" target
for entry in "${tables[@]}"; do
    read -r name option _ <<<"$entry"
    read -r inter_s quiet_s ratio < <(cd "$work" && "$interactive" "$interactive_runs" "--$option" "$data/$name.DBF")
    mark "$ratio" 1.1
    printf '%-34s %13.3f %9.3f %11.3fx  <= 1.1x %s\n' "$name" "$inter_s" "$quiet_s" "$ratio" \
        "$verdict"
done

# The start-up: a one-record conversion beside /bin/true.
startup=$(MERK_BENCH_PROGRAM="$merkext" "$root/bench/startup.sh" "$build" ${before:+"$before"})
echo "$startup"
startup_ratio=$(awk -v p="$merkext" '$1 == p { sub(/×.*/, "", $4); print $4 }' <<<"$startup")
if [ -z "$startup_ratio" ]; then
    echo "whole-program: no start-up figure for $merkext" >&2
    exit 1
fi
mark "$startup_ratio" 3.5
echo "    target: start-up $(as_ratio "$startup_ratio") /bin/true <= 3.5x $verdict"

echo "load at the end: $(load)"
[ "$missed" -eq 0 ] || echo "whole-program: a target was missed (see MISSED above)"
exit 0
