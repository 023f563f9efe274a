#!/bin/sh
# Packs the build folder into a fresh Debian package in OUT, as make deb does.
#   build_package.sh BUILD_DIR CPACK OUT
set -eu
build=$1
cpack=$2
out=$3

rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
set -- "$out"/zorhelp_*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
    echo "FAIL: cpack made no single zorhelp_*.deb: $*"
    exit 1
fi
echo "ok: $1"
