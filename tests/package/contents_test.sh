#!/bin/sh
# The package's control fields and files: named after the project's version
# and this machine's architecture, the programs, compressed manual pages,
# shipped data (the build's own), copyright and changelog in place, nothing
# outside /usr, the library packages in Depends, the web server's unit
# hardened, and no lintian error or warning.
#   contents_test.sh BUILD_DIR PACKAGE_DIR VERSION WITH_WEB(0|1)
set -eu
build=$1
version=$3
with_web=$4
arch=$(dpkg --print-architecture)
deb=$2/zorhelp_${version}_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: no $deb"; ls "$2"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
field() {
    dpkg-deb -f "$deb" "$1"
}

[ "$(field Package)" = zorhelp ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for package in libc6 libcrypt1 adduser; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$package\( (\|$\)" || fail "Depends lacks $package: $depends"
done
echo "$depends" | grep -q -E '(^|, )(libncursesw6|libtinfo6)( |,|$)' || fail "Depends lacks ncurses: $depends"
# postinst gives adduser --comment, which came with adduser 3.130.
echo "$depends" | grep -q -E '(^|, )adduser \(>= 3\.130\)(,|$)' || fail "Depends lacks adduser (>= 3.130): $depends"
# A one-line synopsis, then an extended description.
[ "$(field Description | wc -l)" -ge 3 ] || fail "no extended description: $(field Description)"
maintainer=$(field Maintainer)
echo "$maintainer" | grep -q '^[^<]*[^ ] <[^@>]*@[^>]*>$' || fail "Maintainer: $maintainer"

# Every file and its mode, owner and path; directories left out.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort >"$scratch/listing"
{
    programs="zorhelp zortool"
    [ "$with_web" = 1 ] && programs="$programs zorweb"
    for program in $programs; do
        echo "-rwxr-xr-x root/root ./usr/bin/$program"
        echo "-rw-r--r-- root/root ./usr/share/man/man1/$program.1.gz"
    done
    for file in "$build"/data/*; do
        echo "-rw-r--r-- root/root ./usr/share/zorhelp/$(basename "$file")"
    done
    echo "-rw-r--r-- root/root ./usr/share/doc/zorhelp/changelog.gz"
    echo "-rw-r--r-- root/root ./usr/share/doc/zorhelp/copyright"
    [ "$with_web" = 1 ] && echo "-rw-r--r-- root/root ./usr/lib/systemd/system/zorweb.service"
} | sort >"$scratch/expected"
diff -u "$scratch/expected" "$scratch/listing" >"$scratch/diff" || fail "files in the package (- expected, + packed):
$(cat "$scratch/diff")"

dpkg-deb -x "$deb" "$scratch/root"
for file in "$build"/data/*; do
    cmp -s "$file" "$scratch/root/usr/share/zorhelp/$(basename "$file")" ||
        fail "usr/share/zorhelp/$(basename "$file") is not the build's"
done
for page in "$scratch"/root/usr/share/man/man1/*.gz; do
    gzip -t "$page" || fail "$page is not gzip"
    zcat "$page" | grep -q '^\.TH ' || fail "$page holds no manual page"
done
zcat "$scratch/root/usr/share/doc/zorhelp/changelog.gz" | head -1 | grep -q "^zorhelp ($version) " ||
    fail "the changelog does not start with version $version"
head -1 "$scratch/root/usr/share/doc/zorhelp/copyright" |
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not machine-readable"
for script in postinst prerm postrm; do
    dpkg-deb -I "$deb" | grep -q "^ .* \* *$script " || fail "no executable $script in the control archive"
done

# The web server's unit keeps its hardening: systemd's own measure of what
# the service is exposed to stays at 2 or below (of 10; 1.5 as written).
if [ "$with_web" = 1 ]; then
    unit=$scratch/root/usr/lib/systemd/system/zorweb.service
    systemd-analyze security --offline=yes --threshold=20 "$unit" >"$scratch/security" 2>&1 ||
        fail "zorweb.service is exposed: $(grep -v '✓' "$scratch/security")"
fi

# Lintian reports every error and warning; either fails the test.
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1; then
    fail "lintian:
$(cat "$scratch/lintian")"
fi
echo "ok"
