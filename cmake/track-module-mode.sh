#!/bin/bash
# The track decoder's module links under a umask that makes files group-writable (002, the default
# for users with their own group) and still comes out 0755, as the decoder requires of it; so do
# the files each program folder's link resolves to.
# Usage: track-module-mode.sh BUILD_DIR MODULE [LINK...]
set -euo pipefail
build=$1 module=$2
shift 2
umask 002
rm -f "$module"
cmake --build "$build" --target zuna-media-av >/dev/null
status=0
for f in "$module" "$@"; do
  mode=$(stat -L -c %a "$f")
  if [ "$mode" != 755 ]; then
    echo "$f: mode $mode, not 755"
    status=1
  fi
done
exit $status
