#!/bin/sh
# Links the page and keeps the linker's map (web/size-report reads it): link-with-map.sh MAP COMMAND...
# emcc passes no --Map through to the linker, so the map it prints on standard output is kept.
map="$1"
shift
exec "$@" -Wl,--print-map >"$map"
