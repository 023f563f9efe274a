#!/bin/sh
# Installs, upgrades, removes and purges the package with apt, as root, in a
# copy-on-write view of this machine: an overlay over / in a mount namespace
# of the test's own, its writes kept in memory and dropped at the end, so the
# machine's own system is never touched. The host's libraries serve the
# programs, and its package database decides whether Depends is met. systemd
# does not run in there: stand-ins for systemctl and deb-systemd-invoke,
# ahead of the real ones on the PATH, record what the scripts ask of it.
#   install_test.sh PACKAGE_DIR SOURCE_DIR BUILD_DIR WITH_WEB(0|1)
set -eu
skip() {
    echo "skipped: $*"
    exit 77
}
if [ "${1:-}" != --inside ]; then
    [ "$(id -u)" -eq 0 ] || skip "installing into a scratch root needs root"
    command -v unshare >/dev/null 2>&1 || skip "no unshare"
    exec unshare --mount --propagation private -- sh "$0" --inside "$@"
fi
shift
for deb in "$1"/zorhelp_*.deb; do :; done
[ -f "$deb" ] || { echo "FAIL: no package in $1"; exit 1; }
source=$2
build=$3
with_web=$4

scratch=$(mktemp -d)
trap 'cd /; umount -R "$scratch" 2>/dev/null; rmdir "$scratch"' EXIT
mount -t tmpfs -o size=2g,mode=0700 zortest "$scratch" || skip "cannot mount a tmpfs"
mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
root=$scratch/root
mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$root" ||
    skip "cannot mount an overlay over /"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
cp "$deb" "$root/tmp/"
package=/tmp/$(basename "$deb")
mkdir -p "$root/run/systemd/system"
for command in systemctl deb-systemd-invoke; do
    printf '#!/bin/sh\necho "%s $*" >>/tmp/systemd.log\n' "$command" >"$root/usr/local/sbin/$command"
    chmod 755 "$root/usr/local/sbin/$command"
done

fail() {
    echo "FAIL: $*"
    exit 1
}
# A command in the scratch root, with a clean environment (no LD_LIBRARY_PATH);
# apt gives the maintainer scripts the same PATH.
path=/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin
in_root() {
    chroot "$root" env -i PATH="$path" LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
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
    in_root dpkg-query -W -f='${Status}' zorhelp 2>/dev/null || true
}
state=/var/lib/zorhelp
work=$state/work

# First installation.
apt install "$package" -- "systemctl --system daemon-reload"
[ "$(status)" = "install ok installed" ] || fail "status after install: $(status)"
account=$(in_root getent passwd zorhelp) || fail "no user zorhelp"
uid=$(echo "$account" | cut -d: -f3)
[ "$uid" -lt 1000 ] || fail "zorhelp is not a system user: $account"
[ "$(echo "$account" | cut -d: -f6-)" = "$state:/usr/sbin/nologin" ] || fail "zorhelp's home or shell: $account"
in_root getent group zorhelp >/dev/null || fail "no group zorhelp"
for file in "$root"/usr/share/zorhelp/*; do
    [ -f "$file" ] || continue  # the offline site's folder is no data file
    cmp -s "$file" "$root$work/$(basename "$file")" || fail "$work/$(basename "$file") is not the shipped one"
done
for file in "$root$work" "$root$work"/*; do
    owner=$(in_root stat -c %U:%G "${file#"$root"}")
    [ "$owner" = zorhelp:zorhelp ] || fail "${file#"$root"} belongs to $owner"
done
[ -z "$(find "$root/etc/systemd" -name 'zorweb*' 2>/dev/null)" ] || fail "the installation enabled zorweb.service"

# The installed programs run on the host's libraries.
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
grep -q "$code" "$scratch/show" || fail "zortool show $code: $(cat "$scratch/show")"
cmp -s "$scratch/show.expected" "$scratch/show" || fail "the installed zortool shows $code otherwise than the build's"

# The web server's unit is well formed, and the server it starts, run as its
# user on its command line (on a free port), serves the page.
if [ "$with_web" = 1 ]; then
    unit=/usr/lib/systemd/system/zorweb.service
    [ -f "$root$unit" ] || fail "no $unit"
    # verify exits 0 on unknown keys; it says nothing only for a clean unit.
    if ! in_root systemd-analyze verify --man=no "$unit" >"$scratch/verify" 2>&1 || [ -s "$scratch/verify" ]; then
        fail "systemd-analyze verify: $(cat "$scratch/verify")"
    fi
    user=$(sed -n 's/^User=//p' "$root$unit")
    command=$(sed -n 's/^ExecStart=//p' "$root$unit")
    [ "$command" = "/usr/bin/zorweb --listen 127.0.0.1:8487 --data $work" ] || fail "the unit runs: $command"
    # chroot, env and setpriv exec, so that $! is timeout, which hands its
    # signal on to the server.
    chroot "$root" env -i PATH="$path" timeout 30 setpriv --reuid="$user" --regid="$user" --init-groups \
        /usr/bin/zorweb --listen 127.0.0.1:0 --data "$work" >/dev/null 2>"$scratch/zorweb.log" &
    server=$!
    tries=0
    until grep -q "listening on http://" "$scratch/zorweb.log" || [ "$tries" -ge 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    address=$(sed -n 's|.*listening on \(http://[^/]*/\).*|\1|p' "$scratch/zorweb.log")
    [ -n "$address" ] || { kill "$server"; fail "zorweb did not start: $(cat "$scratch/zorweb.log")"; }
    page=$(curl -s --max-time 5 "$address") || page=""
    # The offline page, from the site installed beside the shipped data.
    offline=$(curl -s --max-time 5 "${address}offline/") || offline=""
    wasm=$(curl -s --max-time 5 -o /dev/null -w '%{content_type} %{size_download}' "${address}offline/zorhelp.wasm") ||
        wasm=""
    kill "$server"
    wait "$server" || true
    case $page in *"<html"*) ;; *) fail "zorweb at $address served: $page" ;; esac
    case $offline in *"manifest.webmanifest"*) ;; *) fail "zorweb at ${address}offline/ served: $offline" ;; esac
    [ "$wasm" = "application/wasm $(stat -c %s "$root/usr/share/zorhelp/offline/zorhelp.wasm")" ] ||
        fail "zorweb served the offline program as: $wasm"
fi

# An upgrade over itself leaves the working folder as it was: a changed
# file and a file its owner removed stay so, and nothing else changes either.
snapshot() {
    (cd "$root$state" && find . -printf '%p %U:%G %m %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
}
echo "changed here" >"$root$work/arquivo.dat"
rm "$root$work/zorsas.dat"
snapshot >"$scratch/before"
apt install --reinstall "$package" -- "systemctl --system daemon-reload" "deb-systemd-invoke restart zorweb.service"
[ "$(status)" = "install ok installed" ] || fail "status after the upgrade: $(status)"
snapshot | diff -u "$scratch/before" - >"$scratch/diff" || fail "the upgrade changed $state: $(cat "$scratch/diff")"
[ "$(in_root id -u zorhelp)" = "$uid" ] || fail "the upgrade changed zorhelp's uid"

# Removal takes the programs and keeps the working folder and the account.
apt remove zorhelp -- "deb-systemd-invoke stop zorweb.service" "systemctl --system daemon-reload"
[ "$(status)" = "deinstall ok config-files" ] || fail "status after remove: $(status)"
[ ! -e "$root/usr/bin/zorhelp" ] || fail "remove left /usr/bin/zorhelp"
snapshot | diff -u "$scratch/before" - >"$scratch/diff" || fail "remove changed $state: $(cat "$scratch/diff")"
in_root getent passwd zorhelp >/dev/null || fail "remove took the user"

# Purging takes the working folder and the account; nothing of the package
# stays behind.
apt purge zorhelp -- "systemctl --system daemon-reload"
[ -z "$(status)" ] || [ "$(status)" = "unknown ok not-installed" ] || fail "status after purge: $(status)"
[ ! -e "$root$state" ] || fail "purge left $state"
in_root getent passwd zorhelp >/dev/null && fail "purge left the user"
in_root getent group zorhelp >/dev/null && fail "purge left the group"
left=$(cd "$scratch/upper" && find . -iname '*zor*' ! -path './tmp/*' ! -path './usr/local/sbin/*')
[ -z "$left" ] || fail "purge left: $left"
echo "ok"
