#!/usr/bin/env bash
# Times the whole program converting large generated tables against the overlapped floor
# (bench-baseline: one thread reads every input in 1 MiB reads while another writes as many
# output bytes to a fresh file and renames it): bench/whole-program.sh BUILD_DIR
#
# Runs are taken in alternating pairs (the order turns from pair to pair) and each figure is
# the median of the pairs' ratios, so that a shared machine's load falls on both sides alike;
# the load average is printed with every table. The start-up is bench/startup.sh's.
#   MERK_BENCH_RECORDS  record counts to measure (default "200000")
#   MERK_BENCH_LARGE=1  adds 2000000 records (about 7 GB of tables, generated once)
#   MERK_BENCH_PAIRS    pairs per figure (default 9, at least 9 for the targets)
#   MERK_BENCH_PROGRAM  the program to measure (default BUILD_DIR/src/app/merkext)
set -euo pipefail

build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
records_list=${MERK_BENCH_RECORDS:-200000}
[ "${MERK_BENCH_LARGE:-0}" = 1 ] && records_list="$records_list 2000000"
pairs=${MERK_BENCH_PAIRS:-9}

merkext=${MERK_BENCH_PROGRAM:-$build/src/app/merkext}
gen=$build/tools/gen-samples
floor=$build/bench/bench-baseline
timer=$build/bench/bench-time
interactive=$build/bench/bench-interactive
for tool in "$merkext" "$gen" "$floor" "$timer" "$interactive"; do
    if [ ! -x "$tool" ]; then
        echo "whole-program: $tool is not built" >&2
        exit 1
    fi
done

# The tables are cached per record count and generator binary; 200,000 records take a few
# seconds to write and about 700 MB of disk, 2,000,000 ten times that.
tables_for() {
    data=$root/build/bench-data/$1
    local stamp
    stamp="$(cksum <"$gen") $1"
    if [ "$(cat "$data/STAMP" 2>/dev/null)" != "$stamp" ]; then
        echo "generating $1-record tables in $data"
        rm -rf "$data"
        mkdir -p "$data"
        "$gen" --records "$1" "$data" >/dev/null
        echo "$stamp" >"$data/STAMP"
    fi
}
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

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of $1 / $2 over the pairs of two lists of numbers (one string each).
median_ratio() { paste <(tr ' ' '\n' <<<"$1") <(tr ' ' '\n' <<<"$2") | awk 'NF == 2 { print $1 / $2 }' | median; }
median_of() { tr ' ' '\n' <<<"$1" | awk 'NF' | median; }

size_of() { stat -c %s "$@" | awk '{ n += $1 } END { printf "%.0f\n", n }'; }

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

pgdbf_line=""
for records in $records_list; do
    tables_for "$records"
    target=1.1
    [ "$records" -ge 1000000 ] && target=1.2
    echo "== whole program: $records records a table, medians of $pairs alternating pairs against the overlapped floor"
    printf '%-30s %6s %6s %7s %7s %6s %7s %7s %6s %6s %6s %6s  %s\n' table "in MB" "out MB" \
        "ours s" "floor s" fresh "ours s" "floor s" replcd "j1/def" "CPU" "MiB" "load"
    printf '%-30s %6s %6s %22s %22s %13s %6s\n' "" "" "" "--- fresh output ---" \
        "-- output replaced --" "-- --jobs 1 --" ""
    # name, converter option, description
    for entry in "DBF001 merkato Merkato, dBASE III memos" \
        "DBF002 merkato Merkato, dBASE IV memos" \
        "ORVALO orvalo Orvalo, no memo"; do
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

        ours=() floors=() j1=() ours_cpu=() j1_cpu=() ours_r=() floors_r=()
        peak=0
        run_ours() {
            run_once "$1" -C "$work" "$merkext" -q "--$option" "$data/$name.DBF"
            if [ "$run_kib" -gt "$peak" ]; then peak=$run_kib; fi
        }
        run_floor() { run_once "$1" "$floor" "$work/floor.out" "$out_bytes" "${inputs[@]}"; }
        run_j1() { run_once "$out" -C "$work" "$merkext" -q --jobs 1 "--$option" "$data/$name.DBF"; }
        # Fresh outputs: the program, the floor and --jobs 1, the order turning each time.
        for ((i = 0; i < pairs; i++)); do
            for ((k = 0; k < 3; k++)); do
                case $(((i + k) % 3)) in
                0) run_ours "$out"; ours+=("$run_s"); ours_cpu+=("$run_cpu") ;;
                1) run_floor "$work/floor.out"; floors+=("$run_s") ;;
                2) run_j1; j1+=("$run_s"); j1_cpu+=("$run_cpu") ;;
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
        jobs1=$(median_ratio "${j1[*]}" "${ours[*]}")
        cpu=$(median_ratio "${ours_cpu[*]}" "${j1_cpu[*]}")
        awk -v name="$name $label" -v in_b="$in_bytes" -v out_b="$out_bytes" \
            -v os="$(median_of "${ours[*]}")" -v fs="$(median_of "${floors[*]}")" \
            -v osr="$(median_of "${ours_r[*]}")" -v fsr="$(median_of "${floors_r[*]}")" \
            -v fresh="$fresh" -v replaced="$replaced" -v jobs1="$jobs1" -v cpu="$cpu" \
            -v kib="$peak" -v load="$load_before / $(load)" 'BEGIN {
            printf "%-30s %6.1f %6.1f %7.3f %7.3f %5.2fx %7.3f %7.3f %5.2fx %5.2fx %5.2fx %6.1f  %s\n",
                name, in_b / 1e6, out_b / 1e6, os, fs, fresh, osr, fsr, replaced, jobs1, cpu,
                kib / 1024, load
        }'
        mark "$fresh" "$target"
        line="    targets: fresh ${fresh}x <= ${target}x $verdict,"
        mark "$replaced" "$target"
        line+=" replaced ${replaced}x <= ${target}x $verdict,"
        mark "$cpu" 1.2
        line+=" CPU default / --jobs 1 ${cpu}x <= 1.2x $verdict,"
        mark "$peak" 65535
        echo "$line peak $((peak / 1024)) MiB < 64 MiB $verdict"

        if [ "$name" = DBF001 ] && [ "$records" = 200000 ] && command -v pgdbf >/dev/null; then
            run_once "" pgdbf -m "$data/$name.DBT" "$data/$name.DBF"
            pgdbf_line="pgdbf -m on DBF001 (output to /dev/null): $run_s s, peak $((run_kib / 1024)) MiB"
        fi
    done
done
[ -n "$pgdbf_line" ] && echo "$pgdbf_line"

# --check does a conversion's work without writing: at most the time of a one-thread
# conversion of the same table, with flat memory (medians of alternating pairs).
tables_for "${records_list%% *}"
echo "== check: $pairs alternating pairs, merkext -q --check against merkext -q --jobs 1"
printf '%-34s %9s %9s %9s %8s  %s\n' table "check s" "jobs 1 s" "peak MiB" ratio target
for entry in "DBF001 merkato" "DBF002 merkato" "ORVALO orvalo"; do
    read -r name option <<<"$entry"
    checks=() ones=()
    check_peak=0
    for ((i = 0; i < pairs; i++)); do
        for ((k = 0; k < 2; k++)); do
            if (((i + k) % 2 == 0)); then
                run_once "" -C "$work" "$merkext" -q --check "--$option" "$data/$name.DBF"
                checks+=("$run_s")
                if [ "$run_kib" -gt "$check_peak" ]; then check_peak=$run_kib; fi
            else
                run_once "$work/$name.CVT" -C "$work" "$merkext" -q --jobs 1 "--$option" \
                    "$data/$name.DBF"
                ones+=("$run_s")
            fi
        done
    done
    rm -f "$work/$name.CVT"
    ratio=$(median_ratio "${checks[*]}" "${ones[*]}")
    mark "$ratio" 1.0
    time_verdict=$verdict
    mark "$check_peak" 65535
    printf '%-34s %9.3f %9.3f %9.1f %7.2fx  <= 1.0x %s, < 64 MiB %s\n' "$name" \
        "$(median_of "${checks[*]}")" "$(median_of "${ones[*]}")" \
        "$(awk -v k="$check_peak" 'BEGIN { print k / 1024 }')" "$ratio" "$time_verdict" "$verdict"
done

# The full-screen program's conversion: start line, live counter and final message through
# the terminal driver into a pseudo-terminal, against the same conversion without progress.
tables_for "${records_list%% *}"
interactive_runs=$((pairs * 2 + 1))
echo "== interactive conversion: $interactive_runs pairs of runs, counter on a pseudo-terminal against no progress"
printf '%-34s %13s %9s %12s  %s\n' table "interactive s" "quiet s" "median ratio" target
for entry in "DBF001 merkato" "DBF002 merkato" "ORVALO orvalo"; do
    read -r name option <<<"$entry"
    read -r inter_s quiet_s ratio < <(cd "$work" && "$interactive" "$interactive_runs" "--$option" "$data/$name.DBF")
    mark "$ratio" 1.1
    printf '%-34s %13.3f %9.3f %11.3fx  <= 1.1x %s\n' "$name" "$inter_s" "$quiet_s" "$ratio" \
        "$verdict"
done
echo "load at the end: $(load)"
[ "$missed" -eq 0 ] || echo "whole-program: a target was missed (see MISSED above)"
exit 0
