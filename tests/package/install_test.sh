#!/bin/sh
# Installs, upgrades, removes and purges the package with apt-get, as root,
# in a root of the test's own (tests/package/scratch_root.sh: all in memory,
# in a mount namespace of its own, so the machine's own system is never
# touched):
#   host    this machine under an overlay: its libraries serve the programs,
#           its package database decides whether Depends is met;
#   debian  a minimal Debian of this machine's release made with debootstrap,
#           into which apt-get fetches what the package depends on; the first
#           installation there runs without /proc, as in a chroot.
# Inside, as a user who is not root: zortool --help, zortool init, the
# program to the main menu and out by "Fim" in tmux, zorweb serving its page;
# then the web server enabled as systemctl enables it, an upgrade to a newer
# version, a remove and a purge, after which nothing of the package is left
# (files, account, group, enablement links). Then the installation into what
# an administrator prepared: an account of their own and a root-owned
# /var/lib/zorhelp, both kept at the purge; and a /var/lib/zorhelp that is a
# link, left as it is; and a group of its name, kept. systemd does not run in there: stand-ins for systemctl
# and deb-systemd-invoke, ahead of the real ones on the PATH, record what the
# scripts ask of it; deb-systemd-helper is the real one.
#   install_test.sh host|debian PACKAGE_DIR SOURCE_DIR BUILD_DIR WITH_WEB(0|1) CACHE_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/package/scratch_root.sh
. "$here/scratch_root.sh"
if [ "${1:-}" != --inside ]; then
    check_namespace
    exec unshare --mount --propagation private -- sh "$0" --inside "$@"
fi
shift
kind=$1
for deb in "$2"/zorhelp_*.deb; do :; done
[ -f "$deb" ] || fail "no package in $2"
source=$3
build=$4
with_web=$5
cache=$6

case $kind in
    host) make_overlay_root ;;
    debian) make_debian_root "$cache" ;;
    *) fail "unknown kind of root: $kind" ;;
esac
started=$(date +%s)
# Over a machine that has zorhelp installed there would be no first
# installation to see.
# shellcheck disable=SC2016
[ -z "$(in_root dpkg-query -W -f='${Status}' zorhelp 2>/dev/null | grep ' installed$' || true)" ] ||
    skip "zorhelp is installed in this root already"

mkdir -p "$root/run/systemd/system" "$root/usr/local/sbin"
for command in systemctl deb-systemd-invoke; do
    printf '#!/bin/sh\necho "%s $*" >>/tmp/systemd.log\n' "$command" >"$root/usr/local/sbin/$command"
    chmod 755 "$root/usr/local/sbin/$command"
done
# The test's own tools, apart from what the package brings.
if ! in_root sh -c 'command -v tmux' >/dev/null; then
    in_root apt-get install -y -q --no-install-recommends tmux >"$scratch/tools.log" 2>&1 ||
        fail "apt-get install tmux: $(cat "$scratch/tools.log")"
fi

# The package as built, and a newer version of the same for the upgrade.
cp "$deb" "$root/tmp/"
package=/tmp/$(basename "$deb")
version=$(dpkg-deb -f "$deb" Version)
newer=$version+zortest1
mkdir "$scratch/newer"
dpkg-deb -R "$deb" "$scratch/newer/tree"
sed -i "s/^Version: .*/Version: $newer/" "$scratch/newer/tree/DEBIAN/control"
dpkg-deb --root-owner-group -b "$scratch/newer/tree" "$root/tmp/zorhelp_newer.deb" >/dev/null
upgrade=/tmp/zorhelp_newer.deb

# apt-get ARGUMENTS... -- the service calls the scripts are to make, one a line
apt() {
    : >"$root/tmp/systemd.log"
    arguments=""
    while [ "$1" != -- ]; do
        arguments="$arguments $1"
        shift
    done
    shift
    # shellcheck disable=SC2086
    in_root apt-get -y -q -o Dpkg::Use-Pty=0 -o "DPkg::Path=$path" $arguments >"$scratch/apt.log" 2>&1 ||
        fail "apt-get$arguments: $(cat "$scratch/apt.log")"
    printf '%s\n' "$@" >"$scratch/systemd.expected"
    cmp -s "$scratch/systemd.expected" "$root/tmp/systemd.log" ||
        fail "apt-get$arguments asked systemd: $(cat "$root/tmp/systemd.log"), not: $*"
}
status() {
    # shellcheck disable=SC2016
    in_root dpkg-query -W -f='${Status} ${Version}' zorhelp 2>/dev/null || true
}
installed() {
    [ "$(status)" = "install ok installed $1" ] || fail "status after $2: $(status)"
}
purged() {
    [ -z "$(status)" ] || case $(status) in "unknown ok not-installed"*) ;; *) fail "status after $1: $(status)" ;; esac
}
owner() {
    in_root stat -c %U:%G "$1"
}
state=/var/lib/zorhelp
work=$state/work
unit=zorweb.service
wants=/etc/systemd/system/multi-user.target.wants/$unit
reload="systemctl --system daemon-reload"
# When a purge takes enablement links, deb-systemd-helper has systemd reload
# its units; purging what is installed removes it first.
purge_reload="systemctl daemon-reload"
remove_calls="deb-systemd-invoke stop $unit
$reload"

# The first installation; in the minimal Debian, without /proc.
[ "$kind" = host ] || [ ! -e "$root/proc/self" ] || fail "/proc is mounted in the minimal Debian"
apt install "$package" -- "$reload"
installed "$version" "install"
[ -d "$root/proc/self" ] || mount_proc
account=$(in_root getent passwd zorhelp) || fail "no user zorhelp"
uid=$(echo "$account" | cut -d: -f3)
[ "$uid" -lt 1000 ] || fail "zorhelp is not a system user: $account"
[ "$(echo "$account" | cut -d: -f6-)" = "$state:/usr/sbin/nologin" ] || fail "zorhelp's home or shell: $account"
in_root getent group zorhelp >/dev/null || fail "no group zorhelp"
for file in "$root"/usr/share/zorhelp/*; do
    cmp -s "$file" "$root$work/$(basename "$file")" || fail "$work/$(basename "$file") is not the shipped one"
done
for file in "$root$work" "$root$work"/*; do
    [ "$(owner "${file#"$root"}")" = zorhelp:zorhelp ] || fail "${file#"$root"} belongs to $(owner "${file#"$root"}")"
done
[ -z "$(find "$root/etc/systemd" -name 'zorweb*' 2>/dev/null)" ] || fail "the installation enabled $unit"

# The installed programs load, and run as root.
for program in $(in_root dpkg-query -L zorhelp | grep '^/usr/bin/'); do
    libraries=$(in_root env LD_TRACE_LOADED_OBJECTS=1 "$program") || fail "$program does not load"
    case $libraries in *"not found"*) fail "$program: $libraries" ;; esac
done
in_root /usr/bin/zorhelp </dev/null >/dev/null 2>"$scratch/zorhelp.err" && fail "zorhelp ran without a terminal"
grep -q "needs a terminal" "$scratch/zorhelp.err" || fail "zorhelp without a terminal: $(cat "$scratch/zorhelp.err")"
in_root /usr/bin/zortool init /tmp/folder >"$scratch/init.log" 2>&1 || fail "zortool init: $(cat "$scratch/init.log")"
code=$(sed -n 's/^Codigo: *//p' "$source/data/procedures.txt" | head -1)
"$build/zortool" show "$code" "$build/data/ZOR.dat" >"$scratch/show.expected"
in_root /usr/bin/zortool show "$code" /tmp/folder/ZOR.dat >"$scratch/show" 2>&1 || fail "zortool show: $(cat "$scratch/show")"
cmp -s "$scratch/show.expected" "$scratch/show" || fail "the installed zortool shows $code otherwise than the build's"

# A technician's account: the commands on the PATH of a normal user.
make_user zortech
as_user zortech zortool --help >"$scratch/help" 2>&1 || fail "zortool --help as tech: $(cat "$scratch/help")"
grep -q "zortool init" "$scratch/help" || fail "zortool --help: $(cat "$scratch/help")"
as_user zortech zortool init >"$scratch/init.log" 2>&1 || fail "zortool init as tech: $(cat "$scratch/init.log")"
techwork=/home/zortech/.local/share/zorhelp/work
[ "$(owner "$techwork/ZOR.dat")" = zortech:zortech ] || fail "tech's ZOR.dat belongs to $(owner "$techwork/ZOR.dat")"
run_program_in_tmux zortech zorhelp "$techwork"

# The web server's unit is well formed, and the server, run as its user on
# its command line, serves the page; so does the technician's own.
if [ "$with_web" = 1 ]; then
    [ -f "$root/usr/lib/systemd/system/$unit" ] || fail "no /usr/lib/systemd/system/$unit"
    if [ -x "$root/usr/bin/systemd-analyze" ]; then
        # verify exits 0 on unknown keys; it says nothing only for a clean unit.
        if ! in_root systemd-analyze verify --man=no "/usr/lib/systemd/system/$unit" >"$scratch/verify" 2>&1 ||
            [ -s "$scratch/verify" ]; then
            fail "systemd-analyze verify: $(cat "$scratch/verify")"
        fi
    fi
    user=$(sed -n 's/^User=//p' "$root/usr/lib/systemd/system/$unit")
    command=$(sed -n 's/^ExecStart=//p' "$root/usr/lib/systemd/system/$unit")
    [ "$command" = "/usr/bin/zorweb --listen 127.0.0.1:8487 --data $work" ] || fail "the unit runs: $command"
    serve_page "$user" /usr/bin/zorweb --data "$work"
    serve_page zortech zorweb
    as_user zortech zorweb --version | grep -q "^zorweb (ZOR HELP) " || fail "zorweb --version as tech"
fi

# Enabled by the administrator, as systemctl enable does it.
mkdir -p "$root$(dirname "$wants")"
ln -s "/usr/lib/systemd/system/$unit" "$root$wants"

# An upgrade leaves the working folder as it was: a changed file and a file
# its owner removed stay so, and nothing else changes either; the server is
# restarted, and stays enabled.
snapshot() {
    (cd "$root$state" && find . -printf '%p %U:%G %m %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
}
echo "changed here" >"$root$work/arquivo.dat"
rm "$root$work/zorsas.dat"
snapshot >"$scratch/before"
apt install "$upgrade" -- "$reload" "deb-systemd-invoke restart $unit"
installed "$newer" "the upgrade"
snapshot | diff -u "$scratch/before" - >"$scratch/diff" || fail "the upgrade changed $state: $(cat "$scratch/diff")"
[ "$(in_root id -u zorhelp)" = "$uid" ] || fail "the upgrade changed zorhelp's uid"
[ -L "$root$wants" ] || fail "the upgrade took the enablement link"

# Removal takes the programs and keeps the working folder and the account.
apt remove zorhelp -- "$remove_calls"
case $(status) in "deinstall ok config-files"*) ;; *) fail "status after remove: $(status)" ;; esac
[ ! -e "$root/usr/bin/zorhelp" ] || fail "remove left /usr/bin/zorhelp"
snapshot | diff -u "$scratch/before" - >"$scratch/diff" || fail "remove changed $state: $(cat "$scratch/diff")"
in_root getent passwd zorhelp >/dev/null || fail "remove took the user"

# Purging takes the working folder, the account and the enablement; nothing
# of the package stays behind.
apt purge zorhelp -- "$purge_reload"
purged "purge"
[ ! -e "$root$state" ] || fail "purge left $state"
in_root getent passwd zorhelp >/dev/null && fail "purge left the user"
in_root getent group zorhelp >/dev/null && fail "purge left the group"
[ ! -e "$root$wants" ] && [ ! -L "$root$wants" ] || fail "purge left the enablement link $wants"
# Over this machine, only what changed is looked at: the overlay's upper layer.
changed=$root
[ "$kind" = host ] && changed=$scratch/upper
left=$(cd "$changed" && find . -xdev \( -iname '*zorhelp*' -o -iname '*zortool*' -o -iname '*zorweb*' \) \
    ! -path './tmp/*' ! -path './home/*' ! -path './usr/local/sbin/*' ! -path './var/cache/apt/*' \
    ! -path './var/lib/apt/*' ! -path './proc/*' 2>/dev/null || true)
[ -z "$left" ] || fail "purge left: $left"

# Installed where an administrator made the account and the folder (a mount
# point, owned by root) beforehand: the folder becomes the service's, what is
# in it stays as it was, and purging keeps the account, the group, the folder
# (root's again) and what they put there.
in_root adduser --system --group --quiet --home "$state" --no-create-home zorhelp ||
    fail "adduser for the administrator's own account"
mkdir -m 0755 "$root$state"
echo "the administrator's" >"$root$state/notes"
chmod 600 "$root$state/notes"
apt install "$package" -- "$reload"
installed "$version" "installing into the prepared folder"
[ "$(owner "$state")" = zorhelp:zorhelp ] || fail "the prepared $state belongs to $(owner "$state")"
[ "$(owner "$state/notes")" = root:root ] || fail "the installation took $state/notes: $(owner "$state/notes")"
[ -f "$root$work/ZOR.dat" ] || fail "the prepared $state got no working folder"
apt purge zorhelp -- "$remove_calls"
purged "purging from the prepared folder"
in_root getent passwd zorhelp >/dev/null || fail "purge took the administrator's account"
in_root getent group zorhelp >/dev/null || fail "purge took the administrator's group"
[ "$(owner "$state")" = root:root ] || fail "after purge the prepared $state belongs to $(owner "$state")"
[ -f "$root$state/notes" ] || fail "purge took the administrator's file"
[ ! -e "$root$work" ] || fail "purge left $work in the prepared folder"
in_root deluser --system --quiet zorhelp >/dev/null 2>&1 || true
in_root delgroup --system --quiet zorhelp >/dev/null 2>&1 || true
rm -rf "${root:?}$state"

# A group of the name made beforehand (README: a folder shared by several
# technicians) becomes the account's group, and stays at the purge.
in_root groupadd zorhelp
gid=$(in_root getent group zorhelp | cut -d: -f3)
apt install "$package" -- "$reload"
installed "$version" "installing with a group there"
[ "$(in_root id -gn zorhelp)" = zorhelp ] || fail "the account's group: $(in_root id -gn zorhelp)"
apt purge zorhelp -- "$remove_calls"
purged "purging with a group there"
in_root getent passwd zorhelp >/dev/null && fail "purge left the user it made"
[ "$(in_root getent group zorhelp | cut -d: -f3)" = "$gid" ] || fail "purge took the group that was there before"
in_root groupdel zorhelp

# A /var/lib/zorhelp that is a link is nobody's to change: it stays a link
# and its target stays root's; the installation still completes.
mkdir -m 0755 "$root/srv/zortest-data"
ln -s /srv/zortest-data "$root$state"
apt install "$package" -- "$reload"
installed "$version" "installing with $state a link"
[ -L "$root$state" ] || fail "the link $state was replaced"
[ "$(owner /srv/zortest-data)" = root:root ] || fail "the link's target belongs to $(owner /srv/zortest-data)"
apt purge zorhelp -- "$remove_calls"
purged "purging with $state a link"
[ -L "$root$state" ] && [ -d "$root/srv/zortest-data" ] || fail "purge took the link or its target"
in_root getent passwd zorhelp >/dev/null && fail "purge left the user it made"

echo "ok ($kind, $(($(date +%s) - started)) s after the root was ready)"
