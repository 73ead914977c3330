#!/usr/bin/env bash
# The Windows builds: mean.exe for 32-bit Windows (the program's own
# target) and for 64-bit Windows, cross-built with mingw-w64 and tested
# under wine.
#
# - The zips, made by CPack: their files, README.txt and LICENSE.txt, and
#   mean.exe's version resource and manifest read back
#   (tests/windows/zip_test.py); each unpacked into the build folder, and
#   the program run from there (the 64-bit one under wine64, the 32-bit one
#   under wine32 where the kernel runs 32-bit code, and in the wine32 cases
#   below).
# - The 64-bit executables run under wine64: the process cases, the file
#   pointer that a run leaves on standard input (tests/windows/
#   offset_cases.py), the conformance comparison with the reference model
#   and the fault probe; then the unit tests, built as a Windows program.
# - The 32-bit executables run under wine32: where the kernel runs 32-bit
#   code, everything the 64-bit ones get; then, as everywhere, a chosen set
#   of cases, each compared with the Linux build's output, all inside one
#   wine process tree (tests/windows/wine32-cases.sh).  Where the kernel
#   runs no 32-bit code, the chosen cases alone, for every wine32 start
#   takes minutes: 32-bit programs are handed to qemu-i386 through
#   binfmt_misc: an instance of its own in a user namespace, so that nothing
#   changes for the rest of the machine, or where the kernel cannot give one,
#   the machine's own, with the entry removed again at the end when this
#   stage added it.  There a wine32 that cannot start is said in one line
#   and fails nothing.
#
# MEAN_WIN_CONFORMANCE_COUNT sets the number of generated conformance inputs
# per executable (default 300; each one is a wine start).
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake python3 g++ libgtest-dev libbenchmark-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 \
  wine wine64 gcc-i686-linux-gnu libc6-dev-i386-cross qemu-user util-linux python3-pefile strace groff-base
source tests/x86-32/kernel.sh

count=${MEAN_WIN_CONFORMANCE_COUNT:-300}
objdump=x86_64-w64-mingw32-objdump

for bits in 32 64; do
  triple=$([ $bits = 32 ] && echo i686 || echo x86_64)-w64-mingw32
  cmake -S . -B build-win$bits -DCMAKE_TOOLCHAIN_FILE=cmake/$triple.cmake -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=ON
  cmake --build build-win$bits -j2
done

# A console program of the right kind that imports nothing but the system's
# own DLLs.
check_executable() {
  local exe=$1 magic=$2 header dlls
  header=$($objdump -p "$exe")
  grep -q "^Magic[[:space:]]*$magic" <<<"$header" || { echo "$exe: not a PE file of magic $magic"; return 1; }
  grep -q "^Subsystem[[:space:]]*00000003" <<<"$header" || { echo "$exe: not a console program"; return 1; }
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$header" | tr 'a-z' 'A-Z' | sort -u | tr '\n' ' ')
  for dll in $dlls; do
    case $dll in
      KERNEL32.DLL | USER32.DLL | MSVCRT.DLL) ;;
      *) echo "$exe imports $dll, which is not a system DLL"; return 1 ;;
    esac
  done
  echo "$exe: PE magic $magic, console subsystem, imports $dlls"
}
for exe in mean.exe tests/fault_probe.exe tests/case_runner.exe; do
  check_executable build-win32/$exe 010b
  check_executable build-win64/$exe 020b
done

# The zips, each unpacked into build-win*/unpacked; the version is the
# project's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win32/CMakeCache.txt)
/usr/bin/python3 tests/windows/zip_test.py build-win32 . build-win32/unpacked
win32_exe=build-win32/unpacked/mean-$version-win32/mean.exe
check_executable "$win32_exe" 010b

# The Linux build whose output the cases of the 32-bit program are compared
# with.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build build -j2 --target mean fault_probe

# Runs the tests against one pair of executables under a wine loader.
run_under_wine() {
  local loader=$1 dir=$2
  export WINEDEBUG=-all WINEPREFIX=$PWD/$dir/wineprefix
  if [ ! -x "$loader" ]; then
    echo "wine cannot start: $loader is missing"
    return 1
  fi
  # A wineserver that stays for a while keeps later starts quick (it may
  # already run); the first start makes the prefix.
  mkdir -p "$WINEPREFIX"
  wineserver -p60 2>/dev/null || true
  local started=$SECONDS out
  if ! out=$(printf '4\n-1\n\n' | timeout 300 "$loader" "$dir/mean.exe" 2>"$dir/wine-start.log") ||
    [ "$out" != $'ZADEJTE CISLA A UKONCETE ZAPORNYM\r\nari. prumer je     4.00 z 1 hodnot\r' ]; then
    echo "wine cannot start $dir/mean.exe with $loader: $out"
    cat "$dir/wine-start.log"
    return 1
  fi
  echo "wine prefix ready in $((SECONDS - started)) s"
  python3 tests/windows/run_cases.py --runner "$loader" "$dir/mean.exe" "$dir/tests/fault_probe.exe"
  python3 tests/windows/offset_cases.py --runner "$loader" "$dir/tests/case_runner.exe" \
    "$dir/mean.exe" "$dir/tests/fault_probe.exe"
  python3 tests/conformance/run_conformance.py --runner "$loader" --module mean.exe \
    "$dir/mean.exe" "$count"
  # A large file read on every core, on one and on two: fewer inputs, each
  # run being a wine start.  Status 77: taskset is missing or cores 0 and 1
  # are not both usable, said in its last line.
  local affinity=0 out
  out=$(python3 tests/affinity_test.py --runner "$loader" "$dir/mean.exe" 20) || affinity=$?
  printf '%s\n' "$out"
  if [ "$affinity" -eq 77 ]; then
    local why=${out##*$'\n'}
    python3 tests/support/skipped.py --test "affinities of $dir/mean.exe" "${why#skipped: }"
  elif [ "$affinity" -ne 0 ]; then
    return "$affinity"
  fi
}

run_under_wine /usr/lib/wine/wine64 build-win64
/usr/bin/python3 tests/windows/zip_test.py --runner /usr/lib/wine/wine64 build-win64 . build-win64/unpacked
check_executable "build-win64/unpacked/mean-$version-win64/mean.exe" 020b

# The unit tests as a Windows program of BITS bits, built with the POSIX
# thread model of the compilers, which GoogleTest needs; one start of LOADER
# runs them all, in the prefix of run_under_wine.
run_unit_tests() {
  local bits=$1 loader=$2 dir=build-win$1-tests triple
  triple=$([ "$bits" = 32 ] && echo i686 || echo x86_64)-w64-mingw32
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$triple.cmake" -DMEAN_MINGW_THREADS=posix \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
  cmake --build "$dir" -j2 --target mean_tests
  WINEPREFIX=$PWD/build-win$bits/wineprefix "$loader" "$dir/tests/mean_tests.exe" --gtest_brief=1 \
    --gtest_output="xml:$dir/mean_tests.xml"
  python3 tests/support/skipped.py "$dir/mean_tests.xml"
}
run_unit_tests 64 /usr/lib/wine/wine64

# The 32-bit programs under wine32.
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  dpkg --add-architecture i386
  rm -f /tmp/.mean-apt-updated
  tests/need-packages.sh wine32:i386
fi
# The x87 unit of this machine, or the emulator's, must honour the precision
# control for the case that shows the start mode at work.
precision_probe=$(mktemp)
trap 'rm -f "$precision_probe"' EXIT
i686-linux-gnu-gcc -O2 -static -o "$precision_probe" tests/x86-32/precision_probe.c
if runs_32_bit_natively; then
  native=1
  echo "32-bit programs run directly here (the kernel runs 32-bit code):" \
    "the 32-bit mean.exe and probe get the 64-bit ones' whole set, then the chosen cases"
  precision_runner=()
else
  native=
  echo "this kernel runs no 32-bit code: wine32 runs under qemu-i386, about a minute a start," \
    "and the 32-bit mean.exe and probe get the chosen cases alone"
  python3 tests/support/skipped.py --test \
    "the 32-bit programs' zip runs, process cases, file pointer cases, conformance, affinities and unit tests" \
    "wine32 under qemu-i386 takes about a minute a start; the 64-bit programs run them all"
  precision_runner=(qemu-i386)
fi
show_start_mode=(--show-start-mode)
if ! "${precision_runner[@]}" "$precision_probe"; then
  python3 tests/support/skipped.py --test start-mode "the x87 precision control is not honoured here"
  show_start_mode=()
fi

# A user namespace with mounts and process ids of its own: a binfmt_misc
# mounted there is its own, and when the command ends every process left in
# it (the wine session's) ends too.
own_namespace() {
  unshare --user --map-root-user --mount --propagation private --pid --fork --mount-proc "$@" \
    2>/dev/null
}

status=0
if [ -n "$native" ]; then
  # wine32 starts as quickly as wine64 here: the whole set as for 64 bits,
  # then the comparison with the Linux build.  Each step ends the stage
  # where it fails.
  run_under_wine /usr/lib/wine/wine build-win32
  /usr/bin/python3 tests/windows/zip_test.py --runner /usr/lib/wine/wine build-win32 . build-win32/unpacked
  run_unit_tests 32 /usr/lib/wine/wine
  tests/windows/wine32-cases.sh "${show_start_mode[@]}" "$win32_exe"
elif own_namespace true && own_namespace mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc; then
  echo "qemu-i386 is registered with a binfmt_misc of this stage's own namespace"
  own_namespace bash -c '
    set -e
    source tests/x86-32/kernel.sh
    mount -t binfmt_misc binfmt_misc "$binfmt_dir"
    hand_i386_to_qemu >/dev/null
    tests/windows/wine32-cases.sh --emulated "$@"' wine32 "${show_start_mode[@]}" "$win32_exe" ||
    status=$?
else
  echo "qemu-i386 is handed 32-bit programs by the machine's binfmt_misc"
  trap 'rm -f "$precision_probe"; remove_i386_binfmt' EXIT
  trap 'exit 130' INT TERM HUP
  if hand_i386_to_qemu; then
    tests/windows/wine32-cases.sh --emulated "${show_start_mode[@]}" "$win32_exe" || status=$?
  else
    status=3
  fi
fi
if [ "$status" -eq 3 ] && [ -z "$native" ]; then
  python3 tests/support/skipped.py --test "the chosen cases of the 32-bit programs" \
    "wine32 cannot start under emulation here: the 32-bit mean.exe is built and checked, not run"
  status=0
fi
# README.txt's commands as written, in wine's cmd.exe, for each zip.
WINEPREFIX=$PWD/build-win64/wineprefix python3 tests/windows/readme_test.py --runner /usr/lib/wine/wine64 \
  "build-win64/unpacked/mean-$version-win64" ${native:+"${win32_exe%/*}"} || status=1
[ -n "$native" ] ||
  python3 tests/support/skipped.py --test "the 32-bit zip's README.txt commands" "this kernel runs no 32-bit code"
# Each zip made again from a copy of the sources in other folders: the same bytes.
for bits in 32 64; do python3 tests/reproducible_test.py build-win$bits . ZIP || status=1; done
exit "$status"
