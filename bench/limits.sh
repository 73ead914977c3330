#!/usr/bin/env bash
# The limits of one run, end to end through pipes (minutes; not a CI test):
#
#   count   2^31 values: the count guard ends the run with EIntOverflow after
#           2147483647 accepted values, and 2147483647 values then -1 end in
#           a normal result line with that count.
#   lines   10^8 lines: the same peak memory (within 64 KiB) as 10^6 lines.
#   line    a line of 10 MiB: passed over like any other line.
#
# Usage: bench/limits.sh [count|lines|line]...   (default: all three)
# MEAN=/path/to/mean to check another build (default: build/mean).
set -euo pipefail
cd "$(dirname "$0")/.."
mean=${MEAN:-build/mean}
[ -x "$mean" ] || { echo "no $mean: build it first" >&2; exit 2; }
checks=("$@")
[ ${#checks[@]} -eq 0 ] && checks=(count lines line)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
prompt=$'ZADEJTE CISLA A UKONCETE ZAPORNYM\r'

expect() {  # name, what came, what was expected
  if [ "$2" == "$3" ]; then
    echo "PASS $1"
  else
    echo "FAIL $1: got [$2], expected [$3]"
    failed=1
  fi
}

for check in "${checks[@]}"; do
  case $check in
    count)
      start=$SECONDS
      status=0
      yes 0 | head -n 2147483648 | "$mean" >"$tmp/out" 2>"$tmp/err" || status=$?
      expect "2^31 values: status" "$status" 1
      expect "2^31 values: report" "$(head -2 "$tmp/err" | sed 's/ at [0-9A-F]*\./ at X./')" \
        $'Exception EIntOverflow in module mean at X.\r\nInteger overflow.\r'
      expect "2^31 values: output" "$(cat "$tmp/out")" "$prompt"
      status=0
      { yes 0 | head -n 2147483647; printf -- '-1\n\n'; } | "$mean" >"$tmp/out" 2>"$tmp/err" ||
        status=$?
      expect "2^31-1 values: status" "$status" 0
      expect "2^31-1 values: result" "$(tail -1 "$tmp/out")" \
        $'ari. prumer je     0.00 z 2147483647 hodnot\r'
      echo "count: $((SECONDS - start)) s"
      ;;
    lines)
      for lines in 1000000 100000000; do
        # yes ends on a broken pipe once head has its lines.
        { yes 1.5 | head -n $lines || true; printf -- '-1\n\n'; } |
          /usr/bin/time -f %M -o "$tmp/rss-$lines" "$mean" >"$tmp/out"
        echo "$lines lines: peak RSS $(cat "$tmp/rss-$lines") KiB; $(tail -1 "$tmp/out")"
      done
      small=$(cat "$tmp/rss-1000000")
      large=$(cat "$tmp/rss-100000000")
      expect "peak memory flat from 10^6 to 10^8 lines" "$((large - small <= 64))" 1
      ;;
    line)
      { printf '7'; head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' 'x'; printf '\n3\n-1\n\n'; } |
        "$mean" >"$tmp/out"
      # 7xxx... is one invalid token: only the 3 counts.
      expect "a line of 10 MiB" "$(tail -1 "$tmp/out")" $'ari. prumer je     3.00 z 1 hodnot\r'
      ;;
    *)
      echo "unknown check $check" >&2
      exit 2
      ;;
  esac
done
exit $failed
