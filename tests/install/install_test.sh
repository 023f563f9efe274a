#!/bin/sh
# make install's rules, installed below a scratch DESTDIR: the programs, the
# manual pages and the shipped data land under the prefix and nowhere else;
# the installed zortool finds the shipped data beside itself and initialises
# a working folder without overwriting what is already there.
#   install_test.sh BUILD_DIR CMAKE
set -eu
build=$1
cmake=$2

if [ ! -x "$build/zorhelp" ] || [ ! -x "$build/zortool" ]; then
    echo "skipped: $build holds no zorhelp or zortool to install"
    exit 77
fi

dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

DESTDIR="$dest" "$cmake" --install "$build" --prefix /opt/zorhelp >"$dest/install.log" ||
    fail "cmake --install: $(cat "$dest/install.log")"
root="$dest/opt/zorhelp"

for program in bin/zorhelp bin/zortool bin/zorweb; do
    [ -x "$root/$program" ] || fail "$program is not installed"
done
for page in zorhelp.1 zortool.1 zorweb.1; do
    [ -s "$root/share/man/man1/$page" ] || fail "share/man/man1/$page is not installed"
done
# The pages render without a warning, where groff is there to tell.
if command -v groff >/dev/null 2>&1; then
    for page in zorhelp.1 zortool.1 zorweb.1; do
        warnings=$(groff -t -man -Tutf8 -ww -z "$root/share/man/man1/$page" 2>&1)
        [ -z "$warnings" ] || fail "$page: $warnings"
    done
fi
shipped=0
for file in "$build"/data/*; do
    name=$(basename "$file")
    cmp -s "$file" "$root/share/zorhelp/$name" || fail "share/zorhelp/$name differs from the build's data"
    shipped=$((shipped + 1))
done
[ "$shipped" -ge 5 ] || fail "only $shipped data files in $build/data"
# The offline site, where the build has one, beside the shipped data.
if [ -d "$build/site" ]; then
    for file in "$build"/site/*; do
        name=$(basename "$file")
        cmp -s "$file" "$root/share/zorhelp/offline/$name" || fail "share/zorhelp/offline/$name differs from the site"
    done
    [ -s "$root/share/zorhelp/offline/zorhelp.wasm" ] || fail "the offline site has no program"
fi
stray=$(find "$dest" -path "$root" -prune -o -type f ! -name install.log -print)
[ -z "$stray" ] || fail "installed outside the prefix: $stray"

# The installed zortool finds ../share/zorhelp and fills the default folder.
home="$dest/home"
HOME="$home" XDG_DATA_HOME= "$root/bin/zortool" init >"$dest/init1" || fail "zortool init: $(cat "$dest/init1")"
work="$home/.local/share/zorhelp/work"
for file in "$root"/share/zorhelp/*; do
    [ -f "$file" ] || continue  # the offline site's folder is no data file
    name=$(basename "$file")
    cmp -s "$file" "$work/$name" || fail "init did not copy $name"
    grep -q "copied  $name" "$dest/init1" || fail "init did not say it copied $name"
done

# A second run keeps what is there: a changed file, a file under another
# letter case; it copies back only what is missing.
echo "changed" >"$work/arquivo.dat"
rm "$work/zorsas.dat"
mv "$work/ZORAuto.dat" "$work/zorauto.dat"
"$root/bin/zortool" init "$work" >"$dest/init2" || fail "second zortool init: $(cat "$dest/init2")"
[ "$(cat "$work/arquivo.dat")" = "changed" ] || fail "init overwrote arquivo.dat"
cmp -s "$root/share/zorhelp/zorsas.dat" "$work/zorsas.dat" || fail "init did not copy zorsas.dat back"
[ ! -e "$work/ZORAuto.dat" ] || fail "init copied ZORAuto.dat beside zorauto.dat"
grep -q "kept    arquivo.dat" "$dest/init2" || fail "init did not say it kept arquivo.dat"
grep -q "kept    zorauto.dat" "$dest/init2" || fail "init did not say it kept zorauto.dat"
grep -q "copied  zorsas.dat" "$dest/init2" || fail "init did not say it copied zorsas.dat"
echo "ok"
