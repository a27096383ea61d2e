#!/usr/bin/env bash
# The driver started as a puzzle link starts the game: with the code
# levelcheck gives for level 1-1, and with that code cut short.
# Usage: run-links.sh DRIVE LEVELCHECK SCRIPT_DIR LEVEL_FILE
set -euo pipefail
drive=$1
levelcheck=$2
scripts=$3
code=$("$levelcheck" code "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$drive" --play "$code" "$scripts/link-good.drive"
"$drive" --play "${code%??}" "$scripts/link-bad.drive"
