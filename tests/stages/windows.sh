#!/usr/bin/env bash
# The Windows builds: mean.exe for 32-bit Windows (the program's own
# target) and for 64-bit Windows, cross-built with mingw-w64 and tested
# under wine: the process cases, the conformance comparison with the
# reference model and the fault probe.  The 64-bit executables run under
# wine64 everywhere; the 32-bit ones run only where the kernel runs 32-bit
# code, and are otherwise checked as files.
#
# MEAN_WIN_CONFORMANCE_COUNT sets the number of generated conformance inputs
# per executable (default 300; each one is a wine start).
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake python3 g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64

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
check_executable build-win32/mean.exe 010b
check_executable build-win32/tests/fault_probe.exe 010b
check_executable build-win64/mean.exe 020b
check_executable build-win64/tests/fault_probe.exe 020b

# Whether the kernel runs 32-bit x86 code: a minimal 32-bit ELF that exits
# with status 0.
runs_32_bit() {
  local probe=build-win32/elf32-probe
  python3 - "$probe" <<'EOF'
import struct, sys
code = bytes([0xB8, 1, 0, 0, 0, 0x31, 0xDB, 0xCD, 0x80])  # exit(0) through int 0x80
base = 0x08048000
size = 52 + 32 + len(code)
header = b"\x7fELF\x01\x01\x01" + bytes(9) + struct.pack(
    "<HHIIIIIHHHHHH", 2, 3, 1, base + 84, 52, 0, 0, 52, 32, 1, 0, 0, 0)
program = struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000)
with open(sys.argv[1], "wb") as f:
    f.write(header + program + code)
EOF
  chmod +x "$probe"
  "$probe" 2>/dev/null
}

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
  python3 tests/conformance/run_conformance.py --runner "$loader" --module mean.exe \
    "$dir/mean.exe" "$count"
}

run_under_wine /usr/lib/wine/wine64 build-win64

if runs_32_bit; then
  if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
    dpkg --add-architecture i386
    rm -f /tmp/.mean-apt-updated
    tests/need-packages.sh wine32:i386
  fi
  run_under_wine /usr/lib/wine/wine build-win32
else
  echo "this kernel runs no 32-bit code: the 32-bit mean.exe is built and checked, not run"
fi
