#!/usr/bin/env bash
# The 32-bit mean.exe under wine32: the chosen cases of compare_cases.py,
# all inside one wine process tree.  MEAN_EXE is the program as the 32-bit
# zip holds it, unpacked.  Run by tests/stages/windows.sh, inside a
# namespace of its own where 32-bit programs are handed to qemu-i386 (or
# directly, where the kernel runs 32-bit code).
#
# Usage: wine32-cases.sh [--emulated] [--show-start-mode] MEAN_EXE
#        (from the project root)
set -euo pipefail
mean_exe=${!#}
set -- "${@:1:$#-1}"
export WINEDEBUG=-all WINEPREFIX=$PWD/build-win32/wineprefix
# The services that wine's session starts at its boot do nothing that these
# console programs need, and under emulation each costs a minute of
# processor time.
export WINEDLLOVERRIDES="winedevice.exe,plugplay.exe,svchost.exe,rpcss.exe,explorer.exe,winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
status=0
python3 tests/windows/compare_cases.py --runner /usr/lib/wine/wine --timeout 1200 "$@" \
  build/mean build/tests/fault_probe build-win32/tests/case_runner.exe "$mean_exe" \
  build-win32/tests/fault_probe.exe || status=$?
# The session's own processes end with the wine server.
wineserver -k 2>/dev/null || true
exit "$status"
