#!/bin/sh
# make install PREFIX=$HOME/.local as a user who is not root, on this machine
# (under an overlay, tests/package/scratch_root.sh), from a copy of the
# source tree that the user owns: the build asks for no package and needs no
# root (the packages it needs are found with dpkg-query, not on the PATH of
# a normal user), writes nothing outside the home and /tmp, and then the
# installed zortool init and program work from the home. The build's npm
# step fetches the web page's xterm.js: without the npm registry the test is
# skipped.
#   user_install_test.sh SOURCE_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/package/scratch_root.sh
. "$here/scratch_root.sh"
if [ "${1:-}" != --inside ]; then
    check_namespace
    command -v git >/dev/null 2>&1 || skip "no git to list the source tree's files"
    git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1 || skip "$1 is not a git checkout"
    timeout 30 npm ping >/dev/null 2>&1 || skip "the npm registry cannot be reached"
    exec unshare --mount --propagation private -- sh "$0" --inside "$@"
fi
shift
source=$1

make_overlay_root
name=zorbuilder
make_user "$name"
home=/home/$name
# The tree as it is now, committed or not, without what the build made.
mkdir "$root$home/zorhelp"
git -C "$source" ls-files -z --cached --others --exclude-standard |
    tar -C "$source" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$root$home/zorhelp" -xf -
[ -f "$root$home/zorhelp/Makefile" ] || fail "the copy of $source has no Makefile"
chroot "$root" chown -R "$name:$name" "$home/zorhelp"

# Every change to the system is in the overlay's upper layer.
changes() {
    (cd "$scratch/upper" && find . -mindepth 1 \( -path ./home -o -path ./tmp \) -prune -o -print | sort)
}
changes >"$scratch/changes.before"
# The build runs with the user's clean environment, plus how this machine
# reaches the network (a proxy, its certificate authorities) for npm.
set -- env CMAKE_BUILD_PARALLEL_LEVEL=4
for variable in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY NODE_EXTRA_CA_CERTS SSL_CERT_FILE \
    SSL_CERT_DIR npm_config_registry npm_config_cafile; do
    eval "value=\${$variable:-}"
    [ -z "$value" ] || set -- "$@" "$variable=$value"
done
started=$(date +%s)
# shellcheck disable=SC2016
if ! as_user "$name" "$@" sh -c 'cd ~/zorhelp && make install PREFIX=$HOME/.local' >"$scratch/make.log" 2>&1; then
    fail "make install PREFIX=~/.local as $name: $(tail -40 "$scratch/make.log")"
fi
took=$(($(date +%s) - started))

for program in zorhelp zortool zorweb; do
    file=$home/.local/bin/$program
    [ -x "$root$file" ] || fail "make install put no $file"
    [ "$(in_root stat -c %U "$file")" = "$name" ] || fail "$file belongs to $(in_root stat -c %U "$file")"
done
[ -f "$root$home/.local/share/zorhelp/ZOR.dat" ] || fail "make install put no shipped data in ~/.local/share/zorhelp"
changes | diff "$scratch/changes.before" - >"$scratch/changes.diff" ||
    fail "make install as $name wrote outside the home and /tmp: $(cat "$scratch/changes.diff")"

as_user "$name" "$home/.local/bin/zortool" init >"$scratch/init.log" 2>&1 ||
    fail "zortool init: $(cat "$scratch/init.log")"
grep -q "Shipped data:   $home/.local/share/zorhelp" "$scratch/init.log" ||
    fail "zortool init took other data: $(cat "$scratch/init.log")"
run_program_in_tmux "$name" "$home/.local/bin/zorhelp" "$home/.local/share/zorhelp/work"
echo "ok (make install took $took s)"
