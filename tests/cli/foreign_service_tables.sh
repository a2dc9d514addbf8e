#!/usr/bin/env bash
# A settings file whose service tables another tool changed: the game starts, says which file and
# tables it expected in one line each, and keeps the saved progress as it was.
set -euo pipefail
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sqlite3 "$work/settings.db" "PRAGMA journal_mode=WAL;
  CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value); INSERT INTO prefs VALUES('highestScore', 55);
  CREATE TABLE game_players(x); CREATE TABLE notify_pending(y);" > /dev/null
"$bin" --headless --frames 5 --data-dir "$work" 2> "$work/err"
grep -q "game services: cannot keep players and scores in $work/settings.db .*expected tables game_players and game_scores" "$work/err"
grep -q "notifications: cannot keep reminders in $work/settings.db .*expected tables notify_channels and notify_pending" "$work/err"
[ "$(sqlite3 "$work/settings.db" "SELECT value FROM prefs WHERE key = 'highestScore'")" = 55 ]
[ "$(sqlite3 "$work/settings.db" "SELECT COUNT(*) FROM game_players")" = 0 ]
echo "foreign service tables: ok"
