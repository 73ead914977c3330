#!/usr/bin/env bash
# Throughput (file and pipe), instructions per line, peak memory and startup
# benchmark for build/mean, side by side with mawk and a program that only
# reads, and with another build of mean when one is given.
# Usage: bench/run.sh [--baseline BINARY_OR_DIR]
#   MEAN=/path/to/binary overrides the program under test;
#   MEAN_SOFT=/path/to/binary the build with reals in software;
#   --baseline: another build of mean (a binary, or a folder that holds mean
#   or build/mean) timed in the same turns, counted the same way, and
#   checked to write the same bytes.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mean=${MEAN:-$root/build/mean}
startup_runs=${STARTUP_RUNS:-200}
base=""
while [ $# -gt 0 ]; do
    case "$1" in
    --baseline)
        [ $# -ge 2 ] || { echo "bench: --baseline needs a binary or a folder" >&2; exit 2; }
        base=$2
        shift 2
        ;;
    *) echo "bench: unknown argument $1 (usage: bench/run.sh [--baseline BINARY_OR_DIR])" >&2; exit 2 ;;
    esac
done
if [ -n "$base" ] && [ -d "$base" ]; then
    if [ -x "$base/mean" ]; then base=$base/mean; else base=$base/build/mean; fi
fi
# shellcheck disable=SC2016  # awk program, not shell
mawk_prog='{s+=$1;n++} END{printf "%.2f %d\n",s/n,n}'

die() { echo "bench: $*" >&2; exit 1; }
command -v mawk >/dev/null || die "mawk not found"
[ -x /usr/bin/time ] || die "/usr/bin/time not found"

# Brings a build of this tree up to date (configuring it in Release mode the
# first time), so that a run never times a program older than the sources.
build_tree() {
    local dir=$1
    shift
    echo "== bringing $dir/mean up to date"
    (cd "$root" && { [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"; } &&
        cmake --build "$dir" -j "$(nproc)" --target mean) >/dev/null || die "the build in $dir failed"
}
[ -n "${MEAN:-}" ] || build_tree build
[ -x "$mean" ] || command -v "$mean" >/dev/null || die "$mean is not executable"
[ -z "$base" ] || [ -x "$base" ] || die "baseline $base is not executable (build it first)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Input: N lines; mixed number shapes, ~3% invalid lines, ~4% leading blanks,
# everything non-negative, "-1" as the last line. Fixed seed: same file every run.
gen() {
    mawk -v n="$1" 'BEGIN {
        srand(20240611)
        nbad = split("abc|1,5|12x|x7|1.2.3|+|1e|abc def", bad, "|")
        for (i = 1; i < n; i++) {
            r = rand()
            if      (r < 0.03) s = bad[int(rand() * nbad) + 1]
            else if (r < 0.30) s = int(rand() * 1000)
            else if (r < 0.40) s = int(rand() * 1e9)
            else if (r < 0.65) s = sprintf("%.1f", rand() * 100)
            else if (r < 0.90) s = sprintf("%.15f", rand() * 1e5)
            else               s = sprintf("%.2fe%d", rand() * 10, int(rand() * 7) - 3)
            if (rand() < 0.04) s = substr("   ", 1, int(rand() * 3) + 1) s
            print s
        }
        print "-1"
    }'
}

# Short lines: 1 to 6 integer digits and 0 to 4 decimals, about 7 bytes a
# line, "-1" as the last line.  Fixed seed: same file every run.
gen_short() {
    mawk -v n="$1" 'BEGIN {
        srand(7)
        for (i = 1; i < n; i++) {
            w = int(rand() * 6) + 1
            x = int(rand() * (10 ^ w))
            d = int(rand() * 5)
            if (d == 0) print x
            else printf "%d.%0" d "d\n", x, int(rand() * (10 ^ d))
        }
        print "-1"
    }'
}

# calc EXPR [VAR=VALUE ...] -- float arithmetic via awk
calc() { local e=$1; shift; awk "${@/#/-v}" "BEGIN { print $e }" </dev/null; }
# flag what VAR1 ... -- prints PASS/FAIL for an awk condition
flag() { [ "$(calc "($1) ? 1 : 0" "${@:2}")" = 1 ] && echo PASS || echo FAIL; }

run_mean() { "$mean" <"$1" >/dev/null || die "$mean exited with status $? on $1"; }
run_base() { "$base" <"$1" >/dev/null || die "$base exited with status $? on $1"; }
run_mawk() { mawk "$mawk_prog" "$1" >/dev/null || die "mawk exited with status $? on $1"; }
# The same programs reading the file through a pipe.
pipe_mean() { cat "$1" | "$mean" >/dev/null || die "$mean exited with status $? on a pipe"; }
pipe_base() { cat "$1" | "$base" >/dev/null || die "$base exited with status $? on a pipe"; }
pipe_mawk() { cat "$1" | mawk "$mawk_prog" >/dev/null || die "mawk exited with status $? on a pipe"; }
pipe_reads() { cat "$1" | "$tmp/reads" || die "the reads-alone program failed on a pipe"; }
pipe_lines() { cat "$1" | "$tmp/lines" || die "the LF-counting program failed on a pipe"; }

# in_turns ROUNDS FILE FUNC... -- the programs take turns, round after
# round, and the best wall time in seconds of each is printed, in order: a
# slow spell of the machine then falls on all of them alike instead of on
# whichever ran during it.
in_turns() {
    local rounds=$1 f=$2 i k t0 t1
    shift 2
    local -a best=()
    for ((i = 0; i < rounds; i++)); do
        for ((k = 1; k <= $#; k++)); do
            t0=$EPOCHREALTIME; "${!k}" "$f"; t1=$EPOCHREALTIME
            best[k]=$(calc '(b == "" || t1 - t0 < b) ? t1 - t0 : b' t0="$t0" t1="$t1" b="${best[k]:-}")
        done
    done
    echo "${best[@]}"
}

# peak_kib FILE -- maximum resident set size of mean on FILE, in KiB.  The
# address-space layout randomisation moves it by up to ~160 KiB from run to
# run; it is switched off for the measurement where setarch can, and the
# least of five runs is taken.
no_aslr=()
setarch "$(uname -m)" -R true 2>/dev/null && no_aslr=(setarch "$(uname -m)" -R)
peak_kib() {
    local least="" k i
    for i in 1 2 3 4 5; do
        "${no_aslr[@]}" /usr/bin/time -v -o "$tmp/time.txt" "$mean" <"$1" >/dev/null ||
            die "$mean failed on $1"
        k=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt")
        if [ -z "$least" ] || [ "$k" -lt "$least" ]; then least=$k; fi
    done
    echo "$least"
}

# The floor set by the machine: a program that only reads standard input in
# blocks of 128 bytes, as mean does, and does nothing with them.
cat >"$tmp/reads.c" <<'C'
#include <unistd.h>
int main(void) { char b[128]; while (read(0, b, sizeof b) > 0) {} return 0; }
C
cc -O2 -static -o "$tmp/reads" "$tmp/reads.c" 2>/dev/null || cc -O2 -o "$tmp/reads" "$tmp/reads.c" \
    || die "cannot compile the read-only C program"
run_reads() { "$tmp/reads" <"$1"; }

# The least that a reader of lines does beyond those reads: the same reads,
# and a count of the LFs in each block (-O3 counts sixteen bytes at a time).
# Beside target (b) it shows how much of the room above the reads alone the
# machine leaves to the line work.
cat >"$tmp/lines.c" <<'C'
#include <unistd.h>
int main(void) {
    unsigned char b[128];
    unsigned n = 0;
    ssize_t k;
    while ((k = read(0, b, sizeof b)) > 0)
        for (ssize_t i = 0; i < k; i++) n += b[i] == '\n';
    return n == 0;
}
C
cc -O3 -static -o "$tmp/lines" "$tmp/lines.c" 2>/dev/null || cc -O3 -o "$tmp/lines" "$tmp/lines.c" \
    || die "cannot compile the LF-counting C program"

declare -A speed base_speed rss file_ns time_ratio
same_output=yes
# Two kinds of input: mixed numbers (gen) and short lines (gen_short).
for kind in mixed short; do
    for n in 1000000 10000000; do
        f=$tmp/$kind$n.txt
        t0=$EPOCHREALTIME
        if [ "$kind" = mixed ]; then gen "$n" >"$f"; else gen_short "$n" >"$f"; fi
        t1=$EPOCHREALTIME
        echo "== $kind, $n lines ($(stat -c %s "$f") bytes, generated in $(calc 't1 - t0' t0="$t0" t1="$t1") s)"
        if [ -n "$base" ]; then
            "$mean" <"$f" >"$tmp/out.mean" || die "$mean failed on $f"
            "$base" <"$f" >"$tmp/out.base" || die "$base failed on $f"
            cmp -s "$tmp/out.mean" "$tmp/out.base" || same_output=no
            read -r tm tb ta tr <<<"$(in_turns 5 "$f" run_mean run_base run_mawk run_reads)"
            base_speed[$kind$n]=$(calc 'ta / tb' ta="$ta" tb="$tb")
            time_ratio[$kind$n]=$(calc 'tm / tb' tm="$tm" tb="$tb")
        else
            read -r tm ta tr <<<"$(in_turns 5 "$f" run_mean run_mawk run_reads)"
        fi
        speed[$kind$n]=$(calc 'ta / tm' ta="$ta" tm="$tm")
        file_ns[$kind$n]=$(calc 'tm * 1e9 / n' tm="$tm" n="$n")
        rss[$kind$n]=$(peak_kib "$f")
        echo "  standard input a regular file:"
        calc 'sprintf("    mean: %8.3f s  %12.0f lines/s  %7.1f ns/line", tm, n / tm, tm * 1e9 / n)' tm="$tm" n="$n"
        [ -z "$base" ] ||
            calc 'sprintf("    baseline: %8.3f s  %12.0f lines/s  %7.1f ns/line", tb, n / tb, tb * 1e9 / n)' tb="$tb" n="$n"
        calc 'sprintf("    mawk: %8.3f s  %12.0f lines/s  %7.1f ns/line", ta, n / ta, ta * 1e9 / n)' ta="$ta" n="$n"
        calc 'sprintf("    128-byte reads alone: %8.3f s  %7.1f ns/line", tr, tr * 1e9 / n)' tr="$tr" n="$n"
        calc 'sprintf("    ratio mean/mawk (lines/s): %.2f", r)' r="${speed[$kind$n]}"
        [ -z "$base" ] || calc 'sprintf("    ratio baseline/mawk (lines/s): %.2f", r)' r="${base_speed[$kind$n]}"
        calc 'sprintf("    mean peak RSS: %d KiB (%.2f MiB)", k, k / 1024)' k="${rss[$kind$n]}"
    done
done

# Affinities: a regular file is read on every core the process may use.
# Each 10^7-line file under all the machine's cores, under two (taskset -c
# 0,1) and under one (taskset -c 0): mean, the baseline and mawk take turns
# under the same affinity, and every output must be the one of the run with
# all cores.
cores=$(nproc)
declare -A aff_speed aff_base_ratio
affinities=(all 0,1 0)
command -v taskset >/dev/null || affinities=(all)
aff_mean() { "${pin[@]}" "$mean" <"$1" >"$tmp/out.aff" || die "$mean failed under taskset $affinity"; }
aff_base() { "${pin[@]}" "$base" <"$1" >/dev/null || die "$base failed under taskset $affinity"; }
aff_mawk() { "${pin[@]}" mawk "$mawk_prog" "$1" >/dev/null || die "mawk failed under taskset $affinity"; }
for affinity in "${affinities[@]}"; do
    if [ "$affinity" = all ]; then pin=(); else pin=(taskset -c "$affinity"); fi
    for kind in short mixed; do
        f=$tmp/${kind}10000000.txt
        if [ -n "$base" ]; then
            read -r am ab aa <<<"$(in_turns 5 "$f" aff_mean aff_base aff_mawk)"
            aff_base_ratio[$affinity$kind]=$(calc 'ab / am' ab="$ab" am="$am")
        else
            read -r am aa <<<"$(in_turns 5 "$f" aff_mean aff_mawk)"
        fi
        # "all" comes first: its output is the one every other must match.
        [ "$affinity" != all ] || cp "$tmp/out.aff" "$tmp/out.all$kind"
        cmp -s "$tmp/out.aff" "$tmp/out.all$kind" || same_output=no
        aff_speed[$affinity$kind]=$(calc 'aa / am' aa="$aa" am="$am")
        echo "== affinity $affinity ($cores cores in all), $kind, 10000000 lines"
        calc 'sprintf("  mean: %8.3f s  %12.0f lines/s  x%.2f mawk", t, n / t, a / t)' t="$am" n=10000000 a="$aa"
        [ -z "$base" ] || calc 'sprintf("  baseline: %8.3f s  mean x%.2f as fast", t, t / m)' t="$ab" m="$am"
    done
done

# Reals in software: on an x86 machine, the build that computes Extended in
# software (-DMEAN_SOFT_EXTENDED=ON) against the x87 build, on the 10^7-line
# file, alternately, five times each; the best time of each.
soft_ratio=""
case "$(uname -m)" in
x86_64 | i?86)
    soft=${MEAN_SOFT:-$root/build-soft/mean}
    [ -n "${MEAN_SOFT:-}" ] || build_tree build-soft -DMEAN_SOFT_EXTENDED=ON
    run_soft() { "$soft" <"$1" >/dev/null || die "$soft exited with status $? on $1"; }
    f=$tmp/mixed10000000.txt
    tx="" ts=""
    for i in 1 2 3 4 5; do
        t0=$EPOCHREALTIME; run_mean "$f"; t1=$EPOCHREALTIME; run_soft "$f"; t2=$EPOCHREALTIME
        tx=$(calc '(b == "" || t1 - t0 < b) ? t1 - t0 : b' t0="$t0" t1="$t1" b="$tx")
        ts=$(calc '(b == "" || t2 - t1 < b) ? t2 - t1 : b' t1="$t1" t2="$t2" b="$ts")
    done
    soft_ratio=$(calc 's / x' s="$ts" x="$tx")
    echo "== reals in software (10000000 lines, $soft)"
    calc 'sprintf("  x87 build: %8.3f s   software build: %8.3f s   ratio %.2f", x, s, r)' \
        x="$tx" s="$ts" r="$soft_ratio"
    ;;
*) echo "== reals in software: this machine has no x87 unit; every build computes them in software" ;;
esac

# The pipe: every program reads what cat writes, on each 10^7-line file.
declare -A pipe_ratio base_pipe_ratio lines_ratio room_ns
for kind in mixed short; do
    f=$tmp/${kind}10000000.txt
    echo "== pipe: cat file | program ($kind, 10000000 lines)"
    if [ -n "$base" ]; then
        read -r pm pb pa pr pl <<<"$(in_turns "${PIPE_ROUNDS:-5}" "$f" pipe_mean pipe_base pipe_mawk pipe_reads pipe_lines)"
        base_pipe_ratio[$kind]=$(calc 'pb / pr' pb="$pb" pr="$pr")
        time_ratio[pipe_$kind]=$(calc 'pm / pb' pm="$pm" pb="$pb")
    else
        read -r pm pa pr pl <<<"$(in_turns "${PIPE_ROUNDS:-5}" "$f" pipe_mean pipe_mawk pipe_reads pipe_lines)"
    fi
    pipe_ratio[$kind]=$(calc 'pm / pr' pm="$pm" pr="$pr")
    lines_ratio[$kind]=$(calc 'pl / pr' pl="$pl" pr="$pr")
    room_ns[$kind]=$(calc '0.1 * pr * 1e9 / n' pr="$pr" n=10000000)
    calc 'sprintf("  mean: %8.3f s  %7.1f ns/line", t, t * 1e9 / n)' t="$pm" n=10000000
    [ -z "$base" ] || calc 'sprintf("  baseline: %8.3f s  %7.1f ns/line", t, t * 1e9 / n)' t="$pb" n=10000000
    calc 'sprintf("  mawk: %8.3f s  %7.1f ns/line", t, t * 1e9 / n)' t="$pa" n=10000000
    calc 'sprintf("  128-byte reads alone: %8.3f s  %7.1f ns/line", t, t * 1e9 / n)' t="$pr" n=10000000
    calc 'sprintf("  the same reads, counting LFs: %8.3f s  %7.1f ns/line  (x%.2f the reads alone)", t, t * 1e9 / n, t / r)' \
        t="$pl" n=10000000 r="$pr"
    calc 'sprintf("  time mean / reads alone: %.2f   mawk / mean: %.2f", r, pa / pm)' r="${pipe_ratio[$kind]}" pa="$pa" pm="$pm"
    [ -z "$base" ] || calc 'sprintf("  time baseline / reads alone: %.2f", r)' r="${base_pipe_ratio[$kind]}"
done

# The Windows programs under wine: each mean.exe from a regular file, which
# it reads ahead, against the same program from a pipe, which it reads in
# blocks of 128 bytes, and against a Windows program that only makes
# 128-byte ReadFile calls on the same file; 10^7 lines, taking turns
# (WINE_ROUNDS, 3 by default).  Ratios side by side under wine, with no
# target: what a ReadFile costs there is wine's, not Windows'.
cat >"$tmp/reads-win.c" <<'C'
#include <windows.h>
int main(void) {
    char b[128];
    DWORD n;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(in, b, sizeof b, &n, NULL) && n > 0) {}
    return 0;
}
C
wine_file() { "$wine_loader" "$wine_mean" <"$1" >/dev/null 2>&1 || die "$wine_mean failed on $1"; }
wine_pipe() { cat "$1" | "$wine_loader" "$wine_mean" >/dev/null 2>&1 || die "$wine_mean failed on a pipe"; }
wine_reads() { "$wine_loader" "$tmp/reads-win$bits.exe" <"$1" >/dev/null 2>&1 || die "the ReadFile program failed"; }
declare -A wine_file_ratio wine_reads_ratio
wine_bits=()
for bits in 32 64; do
    if [ "$bits" = 32 ]; then triple=i686-w64-mingw32 wine_loader=/usr/lib/wine/wine
    else triple=x86_64-w64-mingw32 wine_loader=/usr/lib/wine/wine64; fi
    if [ ! -x "$wine_loader" ] || ! command -v "$triple-gcc" >/dev/null; then
        echo "== under wine, $bits-bit: not measured ($wine_loader or $triple-gcc is missing)"
        continue
    fi
    build_tree "build-win$bits" -DCMAKE_TOOLCHAIN_FILE=cmake/$triple.cmake
    wine_mean=$root/build-win$bits/mean.exe
    "$triple-gcc" -O2 -static -o "$tmp/reads-win$bits.exe" "$tmp/reads-win.c" ||
        die "cannot compile the ReadFile program for $bits bits"
    export WINEDEBUG=-all WINEPREFIX=$tmp/wineprefix$bits
    # A wine server that stays keeps the starts quick; the first start makes
    # the prefix and boots the session, and is not timed.
    wineserver -p60 2>/dev/null || true
    printf '1\n-1\n\n' | "$wine_loader" "$wine_mean" >/dev/null 2>&1 || die "wine cannot start $wine_mean"
    wine_bits+=("$bits")
    for kind in mixed short; do
        f=$tmp/${kind}10000000.txt
        read -r wf wp wr <<<"$(in_turns "${WINE_ROUNDS:-3}" "$f" wine_file wine_pipe wine_reads)"
        wine_file_ratio[$bits$kind]=$(calc 'f / p' f="$wf" p="$wp")
        wine_reads_ratio[$bits$kind]=$(calc 'f / r' f="$wf" r="$wr")
        echo "== under wine, $bits-bit mean.exe ($kind, 10000000 lines)"
        calc 'sprintf("  from a file (read ahead): %8.3f s\n  from a pipe (128-byte reads): %8.3f s\n  128-byte ReadFile alone on the file: %8.3f s", f, p, r)' \
            f="$wf" p="$wp" r="$wr"
        calc 'sprintf("  time from a file / from a pipe: %.2f   from a file / 128-byte ReadFile alone: %.2f", a, b)' \
            a="${wine_file_ratio[$bits$kind]}" b="${wine_reads_ratio[$bits$kind]}"
    done
    wineserver -k 2>/dev/null || true
done
unset WINEDEBUG WINEPREFIX

# Instructions per line: callgrind counts every instruction of a whole run,
# on one core, where the stream reads every line itself.
# instructions BINARY FILE -- the count of one run on the file.
one_core=()
command -v taskset >/dev/null && one_core=(taskset -c 0)
instructions() {
    "${one_core[@]}" valgrind --tool=callgrind --callgrind-out-file="$tmp/callgrind.out" "$1" <"$2" \
        >/dev/null 2>"$tmp/callgrind.err" || die "$1 failed under valgrind"
    awk '/^(summary|totals):/ { print $2; exit }' "$tmp/callgrind.out"
}
declare -A ipl base_ipl
if command -v valgrind >/dev/null; then
    for kind in mixed short; do
        total=$(instructions "$mean" "$tmp/${kind}1000000.txt")
        ipl[$kind]=$(calc 't / n' t="$total" n=1000000)
        echo "== instructions (callgrind, $kind, 1000000 lines)"
        calc 'sprintf("  mean: %d instructions, %.1f per line", t, i)' t="$total" i="${ipl[$kind]}"
        if [ -n "$base" ]; then
            total=$(instructions "$base" "$tmp/${kind}1000000.txt")
            base_ipl[$kind]=$(calc 't / n' t="$total" n=1000000)
            calc 'sprintf("  baseline: %d instructions, %.1f per line", t, i)' t="$total" i="${base_ipl[$kind]}"
        fi
    done
else
    echo "== instructions: valgrind not found, not counted"
fi

# The line step alone, per form of line (tests/console_input_perftest.cc):
# it is built with the test suite, so it runs where build/ has the suite,
# and beside it the baseline's own, where its tree has one.
echo "== the line step alone (build/tests/console_input_perftest)"
perftest_args=(--benchmark_min_time=0.2 --benchmark_counters_tabular=true)
if grep -q '^BUILD_TESTING:BOOL=ON' "$root/build/CMakeCache.txt" 2>/dev/null &&
    (cd "$root" && cmake --build build -j "$(nproc)" --target console_input_perftest >/dev/null); then
    "$root/build/tests/console_input_perftest" "${perftest_args[@]}" 2>/dev/null | sed 's/^/  /'
    base_perftest=$(dirname "${base:-/nonexistent/x}")/tests/console_input_perftest
    if [ -x "$base_perftest" ]; then
        echo "  baseline ($base_perftest):"
        "$base_perftest" "${perftest_args[@]}" 2>/dev/null | sed 's/^/  /'
    fi
else
    echo "  not run: build/ has no test suite (configure it with -DBUILD_TESTING=ON)"
fi

# Startup: empty input vs a static C program that does nothing.
echo "== startup ($startup_runs runs each, best of 3 loops taken in turns)"
echo 'int main(void){return 0;}' >"$tmp/noop.c"
noop_kind=static
if ! cc -static -O2 -o "$tmp/noop" "$tmp/noop.c" 2>"$tmp/cc.txt"; then
    echo "  note: cc -static failed; comparing against a dynamically linked no-op instead"
    noop_kind=dynamic
    cc -O2 -o "$tmp/noop" "$tmp/noop.c" || die "cannot compile the no-op C program"
fi
empty_status=0
"$mean" </dev/null >/dev/null 2>&1 || empty_status=$?
[ "$empty_status" = 0 ] || echo "  note: $mean exits with status $empty_status on empty input"

loop_mean() { local i; for ((i = 0; i < startup_runs; i++)); do "$mean" </dev/null >/dev/null 2>&1 || true; done; }
loop_noop() { local i; for ((i = 0; i < startup_runs; i++)); do "$tmp/noop" </dev/null >/dev/null; done; }
read -r sm sn <<<"$(in_turns 3 - loop_mean loop_noop)"
calc 'sprintf("  mean, empty input: %8.1f us/run", t * 1e6 / r)' t="$sm" r="$startup_runs"
calc 'sprintf("  %s no-op:     %8.1f us/run", k, t * 1e6 / r)' t="$sn" r="$startup_runs" k="$noop_kind"
startup_ratio=$(calc 'a / b' a="$sm" b="$sn")
calc 'sprintf("  ratio mean/no-op: %.2f", r)' r="$startup_ratio"

echo "== summary (ratios measured in this run)"
r6=${rss[mixed1000000]} r7=${rss[mixed10000000]}
echo "(a) file of 10^7 short lines: mean >= 5 x mawk lines/s (got x$(calc 'sprintf("%.2f", s)' s="${speed[short10000000]}")):" \
     "$(flag 's >= 5' s="${speed[short10000000]}")"
for kind in mixed short; do
    echo "(b) pipe of 10^7 $kind lines: mean <= 1.1 x the time of 128-byte reads alone (got x$(calc 'sprintf("%.2f", r)' r="${pipe_ratio[$kind]}")):" \
         "$(flag 'r <= 1.1' r="${pipe_ratio[$kind]}")"
    calc 'sprintf("    room above the reads: %.1f ns/line; mean from a regular file: %.1f ns/line in all; counting LFs alone: x%.2f", r, w, l)' \
        r="${room_ns[$kind]}" w="${file_ns[${kind}10000000]}" l="${lines_ratio[$kind]}"
done
if [ -n "${ipl[mixed]:-}" ]; then
    echo "(c) instructions per line <= 100 on short lines (got $(calc 'sprintf("%.1f", i)' i="${ipl[short]}")):" \
         "$(flag 'i <= 100' i="${ipl[short]}")"
    echo "(c) instructions per line <= 130 on mixed numbers (got $(calc 'sprintf("%.1f", i)' i="${ipl[mixed]}")):" \
         "$(flag 'i <= 130' i="${ipl[mixed]}")"
else
    echo "(c) instructions per line: not measured (no valgrind)"
fi
echo "(d) peak RSS the same for 10^6 and 10^7 lines (within 1 MiB) and at most 16 MiB ($r6 -> $r7 KiB):" \
     "$(flag 'd <= 1024 && d >= -1024 && a <= 16384 && b <= 16384' d="$((r7 - r6))" a="$r6" b="$r7")"
if [ -n "${aff_speed[allshort]:-}" ]; then
    [ "$cores" -ge 8 ] || echo "    (this machine has $cores cores: targets (g) and (h) are for 8 or more)"
    echo "(g) file of 10^7 short lines on all $cores cores: mean >= 20 x mawk lines/s (got x$(calc 'sprintf("%.2f", s)' s="${aff_speed[allshort]}")):" \
         "$(flag 's >= 20' s="${aff_speed[allshort]}")"
    echo "(h) file of 10^7 mixed numbers on all $cores cores: mean >= 12 x mawk lines/s (got x$(calc 'sprintf("%.2f", s)' s="${aff_speed[allmixed]}")):" \
         "$(flag 's >= 12' s="${aff_speed[allmixed]}")"
fi
echo "(e) empty-input run <= 2 x $noop_kind no-op (got x$(calc 'sprintf("%.2f", r)' r="$startup_ratio")):" \
     "$(flag 'r <= 2' r="$startup_ratio")"
if [ -n "$soft_ratio" ]; then
    echo "(f) reals in software: at most 1.5 x the time of the x87 build (got x$(calc 'sprintf("%.2f", r)' r="$soft_ratio")):" \
         "$(flag 'r <= 1.5' r="$soft_ratio")"
fi
for bits in "${wine_bits[@]}"; do
    for kind in mixed short; do
        echo "under wine, $bits-bit mean.exe, 10^7 $kind lines from a file: x$(calc 'sprintf("%.2f", r)' r="${wine_file_ratio[$bits$kind]}") the time from a pipe," \
             "x$(calc 'sprintf("%.2f", r)' r="${wine_reads_ratio[$bits$kind]}") that of 128-byte ReadFile alone (ratios under wine, no target)"
    done
done
if [ -n "$base" ]; then
    echo "== against the baseline $base (this run; no more than 10% worse)"
    echo "same output on every file and affinity: $same_output: $([ "$same_output" = yes ] && echo PASS || echo FAIL)"
    echo "time mean / baseline:" \
         "short files $(calc 'sprintf("x%.3f x%.3f", a, b)' a="${time_ratio[short1000000]}" b="${time_ratio[short10000000]}")," \
         "mixed files $(calc 'sprintf("x%.3f x%.3f", a, b)' a="${time_ratio[mixed1000000]}" b="${time_ratio[mixed10000000]}")," \
         "pipes short $(calc 'sprintf("x%.3f", a)' a="${time_ratio[pipe_short]}") mixed $(calc 'sprintf("x%.3f", a)' a="${time_ratio[pipe_mixed]}")"
    for kind in mixed short; do
        echo "(a) $kind lines/s ratio to mawk: mean x$(calc 'sprintf("%.2f", s)' s="${speed[${kind}10000000]}")," \
             "baseline x$(calc 'sprintf("%.2f", s)' s="${base_speed[${kind}10000000]}"):" \
             "$(flag 's >= 0.9 * b' s="${speed[${kind}10000000]}" b="${base_speed[${kind}10000000]}")"
        echo "(b) $kind pipe time to the reads alone: mean x$(calc 'sprintf("%.2f", r)' r="${pipe_ratio[$kind]}")," \
             "baseline x$(calc 'sprintf("%.2f", r)' r="${base_pipe_ratio[$kind]}"):" \
             "$(flag 'r <= 1.1 * b' r="${pipe_ratio[$kind]}" b="${base_pipe_ratio[$kind]}")"
        if [ -n "${aff_base_ratio[0,1$kind]:-}" ]; then
            echo "(i) $kind file on two cores: mean x$(calc 'sprintf("%.2f", r)' r="${aff_base_ratio[0,1$kind]}") as fast as the baseline" \
                 "$([ "$kind" = short ] && flag 'r >= 1.7' r="${aff_base_ratio[0,1$kind]}" || echo "(no target)")"
            echo "(j) $kind file on one core: mean x$(calc 'sprintf("%.2f", r)' r="${aff_base_ratio[0$kind]}") as fast as the baseline" \
                 "$(flag 'r >= 0.97' r="${aff_base_ratio[0$kind]}")"
        fi
        if [ -n "${ipl[$kind]:-}" ]; then
            echo "(c) $kind instructions per line: mean $(calc 'sprintf("%.1f", i)' i="${ipl[$kind]}")," \
                 "baseline $(calc 'sprintf("%.1f", i)' i="${base_ipl[$kind]}"):" \
                 "$(flag 'i <= 1.1 * b' i="${ipl[$kind]}" b="${base_ipl[$kind]}")"
        fi
    done
fi
