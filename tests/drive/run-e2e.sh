#!/usr/bin/env bash
# Runs the end-to-end scripts with drive on a fresh data directory of their
# own: the first wins level 1-1, the second and third check what it saved
# and how the menus show it; the next taps the edges of hexagons on level
# 1-1 and checks which tile turned; the menu scripts after them each start
# from a fresh install, the last on a wide window; then the daily, endless
# and statistics screens on fixed dates; then the hint, the locks and the
# star on the play screen, level 1-1's lesson, the level editor, and level
# 1-1 won by keys alone.
# Usage: run-e2e.sh DRIVE SCRIPT_DIR
set -euo pipefail
drive=$1
scripts=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cd "$data"
"$drive" --data-dir "$data/store" --size 360x640 "$scripts/win-level-1-1.drive"
test -s "$data/store/store.db"
test -s "$data/win-level-1-1.png"
"$drive" --data-dir "$data/store" --size 360x640 "$scripts/after-win.drive" 2>"$data/after-win.log" ||
  { cat "$data/after-win.log" >&2; exit 1; }
grep -q "the game quit after line" "$data/after-win.log"
"$drive" --data-dir "$data/store" --size 360x640 "$scripts/progress.drive"
"$drive" --data-dir "$data/taps" --scene PlayScene --section 1 --level 1 "$scripts/tap-hexagon.drive"
for script in section-list intro-skip intro-back level-select; do
  rm -rf "$data/store"
  "$drive" --data-dir "$data/store" --size 360x640 "$scripts/$script.drive"
done
rm -rf "$data/store"
"$drive" --data-dir "$data/store" --size 1920x1080 "$scripts/letterbox.drive"
# The daily, endless and statistics screens on a narrow phone, on fixed
# dates: a fresh install, then the same store 18 days on.
rm -rf "$data/store"
"$drive" --data-dir "$data/store" --size 390x844 --date 2027-03-02 "$scripts/record-screens.drive"
"$drive" --data-dir "$data/store" --size 390x844 --date 2027-03-20 "$scripts/record-after.drive"
for picture in menu-record daily more stats calendar; do test -s "$data/$picture.png"; done
# A new player's day: the day's puzzle won from the Daily button with its
# streak and share, an endless puzzle won and the next, the statistics.
rm -rf "$data/store"
"$drive" --data-dir "$data/store" --size 390x844 --date 2027-03-02 --seed 7 "$scripts/daily-play.drive"
for picture in daily-won daily-calendar-won endless-won stats-after; do test -s "$data/$picture.png"; done
# The helping hands on the play screen: the hint and the locks on level
# 2-12, and the star for the fewest taps from a fresh install.
for script in hint lock; do
  rm -rf "$data/store"
  "$drive" --data-dir "$data/store" --scene PlayScene --section 2 --level 12 "$scripts/$script.drive"
done
rm -rf "$data/store"
"$drive" --data-dir "$data/store" --scene PlayScene --section 1 --level 1 "$scripts/star.drive"
# Level 1-1's lesson, on a narrow phone and a wide window alike.
for size in 390x844 1920x1080; do
  rm -rf "$data/store"
  "$drive" --data-dir "$data/store" --size "$size" --scene PlayScene --section 1 --level 1 "$scripts/tap-lesson.drive"
  test -s "$data/tap-lesson.png"
done
# A new maker's level from the menu's "Make a level": built solved on an
# empty board, edited from the keyboard, scrambled, given the suggested
# limit, won and shared; then My levels, where it is exported to a file the
# level checker takes.
rm -rf "$data/store"
"$drive" --data-dir "$data/store" --size 390x844 "$scripts/editor.drive"
for picture in editor-menu editor-empty editor-built editor-keys editor-scrambled editor-limit editor-won editor-shared \
  editor-levels editor-exported editor-delete; do test -s "$data/$picture.png"; done
"$(dirname "$drive")/levelcheck" validate "$data/store/tarnwell-level-1.json"
# A fresh install played by keys alone to a win of level 1-1.
rm -rf "$data/store"
"$drive" --data-dir "$data/store" --size 540x960 "$scripts/keys-1-1.drive"
for picture in keys-terms keys-menu keys-levels keys-level1 keys-board keys-moved keys-redone keys-won; do
  test -s "$data/$picture.png"
done
