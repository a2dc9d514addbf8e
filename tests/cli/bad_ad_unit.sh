#!/usr/bin/env bash
# A malformed ad unit id in services.toml stops the game before it opens, with exit code 2 and one
# line naming the file, the line and the key.
set -euo pipefail
bin="$1"
src="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/config/scene.toml" "$work/"
sed 's|^rewardedAdUnitId = .*|rewardedAdUnitId = "ca-app-pub-12345/678"|' "$src/config/services.toml" > "$work/services.toml"
line=$(grep -n '^rewardedAdUnitId' "$work/services.toml" | cut -d: -f1)
set +e
"$bin" --headless --frames 2 --config "$work" --data-dir "$work/data" 2> "$work/err"
code=$?
set -e
[ "$code" -eq 2 ] || { echo "exit code $code"; exit 1; }
[ "$(wc -l < "$work/err")" -eq 1 ] || { cat "$work/err"; exit 1; }
grep -q "services.toml:$line: key 'Ads.rewardedAdUnitId'" "$work/err" || { cat "$work/err"; exit 1; }
echo "bad ad unit refused: ok"
