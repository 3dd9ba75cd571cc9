#!/usr/bin/env bash
# Regenerates resources/ts.tab from OpenCC's character dictionaries and choices.txt.
#
#   tools/ts_tab/make_ts_tab.sh [BUILD_DIR]      (default build/test, configured as scripts/test does)
#
# Needs Debian's opencc package (opencc_dict; its dictionaries come with libopencc1.1 and
# libopencc-data). The table is checked in rather than made by the build, so that what the reader
# shows changes only through a reviewed commit, not with the distribution's OpenCC release, and
# the build needs no OpenCC. The checked-in table was made from OpenCC 1.1.6 (Debian 1.1.6+ds1-1).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/test}"
dicts="${OPENCC_DICTS:-/usr/share/opencc}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for d in STCharacters TSCharacters TWVariants; do
  opencc_dict -i "$dicts/$d.ocd2" -o "$tmp/$d.txt" -f ocd2 -t text
done
cmake --build "$build" --target moye_gen_ts_tab
ASAN_OPTIONS=detect_leaks=0 "$build/bin/moye_gen_ts_tab" "$tmp" "$here/choices.txt" "$root/resources/ts.tab"
