#!/usr/bin/env bash
# Two copies of the game on one data directory, started together, each
# winning its own level (1-1 and 1-2); afterwards a third run must find both
# wins. Each round starts from a fresh data directory. Neither copy may run
# without its store or lose its win.
# Usage: run-two-copies.sh DRIVE SCRIPT_DIR [ROUNDS]
set -euo pipefail
drive=$1
scripts=$2
rounds=${3:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
for round in $(seq "$rounds"); do
  rm -rf store
  "$drive" --data-dir store --scene PlayScene --section 1 --level 1 "$scripts/win-1-1-alone.drive" >a.log 2>&1 &
  first=$!
  "$drive" --data-dir store --scene PlayScene --section 1 --level 2 "$scripts/win-1-2-alone.drive" >b.log 2>&1 &
  second=$!
  status=0
  wait "$first" || status=1
  wait "$second" || status=1
  "$drive" --data-dir store --scene LevelScene --section 1 "$scripts/both-won.drive" >check.log 2>&1 || status=1
  # A copy may find the file held by the other's save for longer than its
  # short wait and say so; it saves once the file is free, which the third
  # run checks. Any other word from the store is a fault.
  if [ "$status" != 0 ] || grep -h "store:" a.log b.log check.log | grep -v "is held by another program"; then
    echo "round $round of $rounds failed:"
    cat a.log b.log check.log
    failed=$((failed + 1))
  fi
done
echo "$rounds rounds of two copies, $failed with a win lost or a store missing"
[ "$failed" = 0 ]
