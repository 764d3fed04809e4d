#!/usr/bin/env bash
# Source entries (deb-src) for `apt-get source`, derived from the machine's
# own binary entries; no host is named here.
#   apt-sources.sh [ETC_APT] < REPOSITORIES
# REPOSITORIES: one "URI SUITE" a line, the repositories of Debian's own
# archive as `apt-get indextargets` lists them. Every entry of ETC_APT
# (default /etc/apt: sources.list and sources.list.d/, deb822 ".sources"
# stanzas and one-line ".list" entries) that names one of them and has no
# source entry yet gets one, with the same options and components; other
# repositories (which may serve no sources) are left alone. Safe to run again.
set -euo pipefail
etc="${1:-/etc/apt}"
repos="$(mktemp)"
trap 'rm -f "$repos"' EXIT
# URIs compared without their trailing slash.
sed -e 's|/*[[:space:]]\+| |' -e 's|[[:space:]]*$||' >"$repos"

# A deb822 file: a stanza whose Types has deb but not deb-src, and one of
# whose URIs with one of its Suites is a Debian repository, gets deb-src.
add_to_stanzas() {
  awk -v repos="$repos" '
    BEGIN { while ((getline line < repos) > 0) known[line] = 1 }
    function field(name,    i, v) {
      for (i = 1; i <= count; i++) {
        v = lines[i]
        if (tolower(v) ~ ("^" name ":")) { sub(/^[^:]*:[[:space:]]*/, "", v); return v }
      }
      return ""
    }
    function flush(    i, j, types, u, s, nu, ns, hit) {
      if (count == 0) return
      types = " " field("types") " "
      gsub(/[[:space:]]+/, " ", types)
      hit = 0
      if (types ~ / deb / && types !~ / deb-src / && tolower(field("enabled")) != "no") {
        nu = split(field("uris"), u, /[[:space:]]+/)
        ns = split(field("suites"), s, /[[:space:]]+/)
        for (i = 1; i <= nu; i++) {
          sub(/\/+$/, "", u[i])
          for (j = 1; j <= ns; j++) if ((u[i] " " s[j]) in known) hit = 1
        }
      }
      for (i = 1; i <= count; i++) {
        if (hit && tolower(lines[i]) ~ /^types:/) sub(/[[:space:]]*$/, " deb-src", lines[i])
        print lines[i]
      }
      count = 0
    }
    /^[[:space:]]*$/ { flush(); print; next }
    /^#/ && count == 0 { print; next }
    { lines[++count] = $0 }
    END { flush() }
  ' "$1"
}

# A one-line file: after each "deb [options] URI SUITE COMPONENTS" naming a
# Debian repository, the same entry as deb-src unless the file has it.
add_to_lines() {
  awk -v repos="$repos" '
    BEGIN { while ((getline line < repos) > 0) known[line] = 1 }
    { all[NR] = $0; have[$0] = 1 }
    END {
      for (n = 1; n <= NR; n++) {
        print all[n]
        if (all[n] !~ /^[[:space:]]*deb[[:space:]]/) continue
        rest = all[n]; sub(/^[[:space:]]*deb[[:space:]]+/, "", rest)
        options = ""
        if (rest ~ /^\[/) { options = substr(rest, 1, index(rest, "]")); rest = substr(rest, index(rest, "]") + 1); sub(/^[[:space:]]+/, "", rest) }
        split(rest, word, /[[:space:]]+/)
        uri = word[1]; sub(/\/+$/, "", uri)
        if (!((uri " " word[2]) in known)) continue
        source = "deb-src " (options == "" ? "" : options " ") rest
        if (!(source in have)) { print source; have[source] = 1 }
      }
    }
  ' "$1"
}

changed=0
shopt -s nullglob
for file in "$etc/sources.list" "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  case "$file" in
    *.sources) new="$(add_to_stanzas "$file")" ;;
    *) new="$(add_to_lines "$file")" ;;
  esac
  if [ "$new" != "$(cat "$file")" ]; then
    printf '%s\n' "$new" >"$file"
    echo "apt-sources: source entries added to $file"
    changed=1
  fi
done
[ "$changed" = 1 ] || echo "apt-sources: no entry to add"
