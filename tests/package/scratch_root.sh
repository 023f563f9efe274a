# What the package's tests stand on, sourced by them: a root of their own to
# install into, made in a mount namespace of the test's own (the caller has
# entered it with unshare) on a tmpfs, so that everything written there stays
# in memory and goes with the namespace, and the machine's own system is
# never changed; and the ways to run things in it, as root and as a user who
# is not.
#
# After make_overlay_root or make_debian_root: $root is the root, $scratch a
# folder of the test's beside it.

skip() {
    echo "skipped: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    exit 1
}

# Whether the test can have a namespace and a root of its own; the script
# then runs itself again inside: exec unshare --mount --propagation private.
check_namespace() {
    [ "$(id -u)" -eq 0 ] || skip "installing into a scratch root needs root (mounts and chroot)"
    command -v unshare >/dev/null 2>&1 || skip "no unshare"
}

scratch_tmpfs() {
    scratch=$(mktemp -d)
    trap 'cd /; umount -R "$scratch" 2>/dev/null; rmdir "$scratch"' EXIT
    mount -t tmpfs -o size=3g,mode=0700 zortest "$scratch" || skip "cannot mount a tmpfs"
    mkdir "$scratch/root"
    root=$scratch/root
}

# The mounts a root needs besides its files; /proc only when asked.
mount_basics() {
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/tmp"
    chmod 1777 "$root/tmp"
    mount -t tmpfs tmpfs "$root/run"
}
mount_proc() {
    mount -t proc proc "$root/proc"
}

# This machine as it is, under an overlay whose writes go to the tmpfs: its
# libraries serve the programs, its package database decides what is there.
make_overlay_root() {
    scratch_tmpfs
    mkdir "$scratch/upper" "$scratch/work"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$root" ||
        skip "cannot mount an overlay over /"
    mount_basics
    mount_proc
}

# A minimal Debian of this machine's release (debootstrap's minbase), from
# the Debian source this machine's apt is configured with; skipped only when
# that source cannot be reached. The downloaded packages are kept in
# CACHE_DIR (in the build folder) for the next run. /proc is not mounted.
#   make_debian_root CACHE_DIR
make_debian_root() {
    cache=$1
    command -v debootstrap >/dev/null 2>&1 || fail "debootstrap is not installed (tools/ensure-packages --test)"
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$release" ] || skip "this machine's release has no code name in /etc/os-release"
    # shellcheck disable=SC2016
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(IDENTIFIER)' 2>/dev/null |
        awk -v release="$release" '$2 == release && $3 == "Packages" { print $1; exit }')
    [ -n "$mirror" ] || skip "no Debian source for $release in this machine's apt sources"
    # A proxy apt is told of serves debootstrap and the root's apt too.
    proxy=$(apt-config shell proxy Acquire::http::Proxy 2>/dev/null | sed -n "s/^proxy='\(.*\)'$/\1/p")
    if [ -n "$proxy" ] && [ -z "${http_proxy:-}" ]; then
        http_proxy=$proxy
        export http_proxy
    fi
    wget -q -T 15 -t 2 -O /dev/null "${mirror%/}/dists/$release/InRelease" ||
        skip "the Debian source ${mirror} cannot be reached"
    scratch_tmpfs
    mkdir -p "$cache/debootstrap" "$cache/archives" "$cache/lists"
    if ! debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$release" "$root" "$mirror" \
        >"$scratch/debootstrap.log" 2>&1; then
        fail "debootstrap $release from $mirror: $(tail -20 "$scratch/debootstrap.log")"
    fi
    mount_basics
    # apt's downloads and lists are kept for the next run.
    mount --bind "$cache/archives" "$root/var/cache/apt/archives"
    mount --bind "$cache/lists" "$root/var/lib/apt/lists"
    printf 'APT::Sandbox::User "root";\n' >"$root/etc/apt/apt.conf.d/90zortest"
    if [ -n "$proxy" ]; then
        printf 'Acquire::http::Proxy "%s";\n' "$proxy" >>"$root/etc/apt/apt.conf.d/90zortest"
    fi
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    in_root apt-get -q update >"$scratch/update.log" 2>&1 || fail "apt-get update: $(cat "$scratch/update.log")"
}

# A command in the root, as root, with a clean environment (no
# LD_LIBRARY_PATH); apt gives the maintainer scripts the same PATH.
path=/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin
in_root() {
    chroot "$root" env -i PATH="$path" LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# A user who is not root, with a home: useradd is in every Debian.
#   make_user NAME
make_user() {
    in_root useradd --create-home --shell /bin/sh "$1" || fail "useradd $1"
}

# A command in the root as that user, with the environment of a login: the
# PATH of a normal user (no /usr/sbin), the home, a UTF-8 locale.
#   as_user NAME COMMAND...
as_user() {
    run_as_user "" "$@"
}
# MODE "" runs the command, "exec" puts it in the place of the (sub)shell:
# chroot, setpriv and env each exec the next, so that the command's process
# is then the shell's.
run_as_user() {
    mode=$1 name=$2
    shift 2
    home=$(in_root getent passwd "$name" | cut -d: -f6)
    $mode chroot "$root" setpriv --reuid="$name" --regid="$name" --init-groups \
        env -i HOME="$home" USER="$name" LOGNAME="$name" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "$@"
}

# The program started in a tmux pane of 80x25 by that user in their working
# folder, led to the main menu with the factory password and ended with
# "Fim": it must end with exit code 0.
#   run_program_in_tmux NAME PROGRAM WORKING_FOLDER
run_program_in_tmux() {
    name=$1 program=$2 folder=$3
    socket=/tmp/zortest-tmux-$name
    pane() {
        as_user "$name" tmux -S "$socket" -f /dev/null "$@"
    }
    rm -f "$root/tmp/zortest-exit-$name"
    pane new-session -d -s zt -x 80 -y 25 \
        "cd '$folder' && '$program'; echo \$? >/tmp/zortest-exit-$name; sleep 60" ||
        fail "tmux did not start for $name"
    # PATTERN WHAT: waits, at most ten seconds, for the pane to show PATTERN.
    wait_for_pane() {
        tries=0
        until pane capture-pane -p -t zt 2>/dev/null | grep -q -e "$1"; do
            tries=$((tries + 1))
            if [ "$tries" -gt 100 ]; then
                shown=$(pane capture-pane -p -t zt 2>&1)
                pane kill-server
                fail "no $2 in tmux for $name: $shown"
            fi
            sleep 0.1
        done
    }
    wait_for_pane "Digite a Senha" "password box"
    pane send-keys -t zt -l 5908
    pane send-keys -t zt Enter
    wait_for_pane "Menu Principal" "main menu"
    pane send-keys -t zt -l f
    wait_for_pane "Confirma (S/N)" "confirmation of Fim"
    pane send-keys -t zt -l s
    tries=0
    until [ -s "$root/tmp/zortest-exit-$name" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || { pane kill-server; fail "the program did not end after Fim for $name"; }
        sleep 0.1
    done
    pane kill-server 2>/dev/null || true
    code=$(cat "$root/tmp/zortest-exit-$name")
    [ "$code" = 0 ] || fail "the program ended with $code after Fim for $name"
}

# zorweb started in the root by that user with the arguments, on a free
# loopback port, for at most 30 seconds; its page is fetched over a plain TCP
# connection (bash's /dev/tcp: a minimal Debian has no HTTP client) and must
# be the page, then the server is ended.
#   serve_page NAME ZORWEB ARGUMENTS...
serve_page() {
    name=$1
    shift
    log=$scratch/zorweb-$name.log
    (run_as_user exec "$name" timeout 30 "$@" --listen 127.0.0.1:0 >/dev/null 2>"$log") &
    server=$!
    tries=0
    until grep -q "listening on http://" "$log" 2>/dev/null || [ "$tries" -ge 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$log")
    [ -n "$port" ] || { kill "$server"; fail "zorweb as $name did not start: $(cat "$log")"; }
    # shellcheck disable=SC2016
    page=$(in_root timeout 5 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1" &&
        printf "GET / HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n" "$1" >&3 && cat <&3' \
        fetch "$port") || page=""
    kill "$server"
    wait "$server" || true
    case $page in *"<html"*) ;; *) fail "zorweb as $name on port $port served: $page" ;; esac
}
