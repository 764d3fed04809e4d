#!/usr/bin/env bash
# scripts/apt-sources.sh over a made-up /etc/apt: the source entries it adds
# are derived from the binary entries of Debian's repositories (options and
# components kept), other repositories and disabled or commented entries stay
# as they are, a second run changes nothing, and the bootstrap names no host.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
expect_same() {  # NAME EXPECTED-FILE ACTUAL-FILE
  if ! diff -u "$2" "$3"; then
    echo "FAILED: $1" >&2
    failed=1
  fi
}

etc="$work/etc/apt"
mkdir -p "$etc/sources.list.d"
cat >"$etc/sources.list.d/debian.sources" <<'END'
# The archive, from a mirror
Types: deb
URIs: http://mirror.example/debian/
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb deb-src
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main

Enabled: no
Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-backports
Components: main
END
cat >"$etc/sources.list.d/vendor.sources" <<'END'
Types: deb
URIs: https://packages.vendor.example/apt
Suites: nodistro
Components: main
END
cat >"$etc/sources.list" <<'END'
# deb http://mirror.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian bookworm main contrib
deb https://packages.vendor.example/apt nodistro main
END
# As `apt-get indextargets` names Debian's repositories.
repositories=$'http://mirror.example/debian/ bookworm\nhttp://mirror.example/debian/ bookworm-updates\nhttp://mirror.example/debian-security/ bookworm-security\nhttp://mirror.example/debian/ bookworm-backports'

cp "$etc/sources.list.d/vendor.sources" "$work/vendor.expected"
sed '2s/^Types: deb$/Types: deb deb-src/' "$etc/sources.list.d/debian.sources" >"$work/debian.expected"
{
  sed -n 1,2p "$etc/sources.list"
  echo "deb-src [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian bookworm main contrib"
  sed -n 3p "$etc/sources.list"
} >"$work/list.expected"

"$repo/scripts/apt-sources.sh" "$etc" <<<"$repositories" >/dev/null
expect_same "deb822: the Debian stanza gets deb-src, the others stay" "$work/debian.expected" \
  "$etc/sources.list.d/debian.sources"
expect_same "deb822: another repository stays" "$work/vendor.expected" "$etc/sources.list.d/vendor.sources"
expect_same "one-line: a deb-src entry beside the Debian one" "$work/list.expected" "$etc/sources.list"

output="$("$repo/scripts/apt-sources.sh" "$etc" <<<"$repositories")"
[ "$output" = "apt-sources: no entry to add" ] || { echo "FAILED: a second run changed: $output" >&2; failed=1; }
expect_same "a second run keeps the deb822 file" "$work/debian.expected" "$etc/sources.list.d/debian.sources"
expect_same "a second run keeps the one-line file" "$work/list.expected" "$etc/sources.list"

if grep -nE '[a-z]+://' "$repo/scripts/bootstrap.sh" "$repo/scripts/apt-sources.sh"; then
  echo "FAILED: the bootstrap names a host" >&2
  failed=1
fi
exit "$failed"
