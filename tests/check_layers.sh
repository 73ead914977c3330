#!/usr/bin/env bash
# Checks that includes point one way: a unit includes headers of its own
# layer or of layers below it, never above.  Layers, lowest first:
# platform, core, console, runtime, app.
# Usage: tests/check_layers.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

rank() {
  case $1 in
    platform) echo 0 ;;
    core) echo 1 ;;
    console) echo 2 ;;
    runtime) echo 3 ;;
    app) echo 4 ;;
    *) echo -1 ;;
  esac
}

bad=0
for dir in platform core console runtime app; do
  own=$(rank "$dir")
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")
    theirs=$(rank "$included")
    if [ "$theirs" -gt "$own" ]; then
      echo "upward include: $line"
      bad=1
    fi
  done < <(grep -H -E '^#include "[^/"]+/' "$dir"/*.h "$dir"/*.cc 2>/dev/null || true)
done
[ $bad -eq 0 ] && echo "layers: every include points down or across"
exit $bad
