#!/usr/bin/env bash
# Checks that scripts/setup.sh installs everything a build used, so that a fresh machine can
# build and test without packages that only happened to be on this one.
#
#   scripts/check-packages.sh [build folder]
#
# From the finished build it collects every outside file the build used: the headers the
# compiler read (ninja's dependency log), the CMake package files (the *_DIR entries of the
# CMake cache and every file the configure step read), the libraries linked (the link lines
# and what the built programs load), and the tools it ran; beside them the programs the
# tests and the set-up run. It asks dpkg which package owns each one and fails, naming the
# package and one of its files, when that package is outside what setup.sh's list brings
# with it: the list and everything it depends on (Depends and Pre-Depends only, as apt
# installs it with --no-install-recommends), plus the base system (Essential and
# Priority: required packages). A file outside the checkout and the build folder that no
# package owns fails too.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-${TV_BUILD_DIR:-$root/build}}" && pwd)

say() { echo "check-packages: $*" >&2; }
die() { say "error: $*"; exit 1; }

[ -f "$build/build.ninja" ] || die "no Ninja build in $build (run scripts/setup.sh first)"
[ -f "$build/CMakeCache.txt" ] || die "no CMakeCache.txt in $build"
for tool in ninja dpkg-query apt-cache ldd; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$source_dir" ] || source_dir=$root

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- 1. What the build used: "<what uses it>\t<absolute path>" lines.
{
  # Headers, from ninja's dependency log.
  ninja -C "$build" -t deps | awk '
    /^[^ \t]/ { sub(/:.*/, ""); target = $0; next }
    /^[ \t]+\// { sub(/^[ \t]+/, ""); print "header (" target ")\t" $0 }'
  # Files read by the configure step (the regeneration rule lists them all).
  awk '/^build build\.ninja[ :]/ { on = 1 }
       on { for (i = 1; i <= NF; ++i) if ($i ~ /^\//) print "CMake file\t" $i
            if ($NF != "$") on = 0 }' "$build/build.ninja"
  # CMake package folders.
  sed -n 's/^\([A-Za-z0-9_.+-]*_DIR\):PATH=\(\/.*\)$/\1\t\2/p' "$build/CMakeCache.txt" |
    while IFS=$'\t' read -r name dir; do
      [ -d "$dir" ] || continue
      for f in "$dir"/*[Cc]onfig.cmake; do
        if [ -f "$f" ]; then printf 'CMake package %s\t%s\n' "$name" "$f"; fi
      done
    done
  # Libraries on the link lines, as paths or as -l flags.
  { grep '^ *LINK_LIBRARIES = ' "$build/build.ninja" || true; } | tr ' ' '\n' | sort -u |
    while read -r item; do
      case $item in
        /*) if [ -e "$item" ]; then printf 'linked library\t%s\n' "$item"; fi ;;
        -l*) lib=$(c++ -print-file-name="lib${item#-l}.so")
             if [ "$lib" = "lib${item#-l}.so" ]; then lib=$(c++ -print-file-name="lib${item#-l}.a"); fi
             case $lib in /*) printf 'linked library %s\t%s\n' "$item" "$lib" ;; esac ;;
      esac
    done
  # Libraries the built programs load.
  find "$build" -type f -perm -u+x \( -path '*/CMakeFiles/*' -prune -o -print \) |
    while read -r f; do
      [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
      { ldd "$f" 2>/dev/null || true; } | awk -v who="${f#"$build"/}" '
        /=> not found/ { print "missing library (" who ")\t" $1; next }
        $3 ~ /^\// { print "loaded library (" who ")\t" $3 }'
    done | sort -u -t$'\t' -k2,2
  # Tools the build ran.
  for key in CMAKE_CXX_COMPILER CMAKE_C_COMPILER CMAKE_MAKE_PROGRAM CCACHE_PROGRAM PKG_CONFIG_EXECUTABLE; do
    f=$(sed -n "s/^$key:[A-Z]*=//p" "$build/CMakeCache.txt")
    case $f in /*) printf 'build tool %s\t%s\n' "$key" "$f" ;; esac
  done
  f=$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$build/CMakeCache.txt")
  case $f in /*) printf 'build tool cmake\t%s\n' "$f" ;; esac
} >"$work/used.raw"

if grep -q '^missing library' "$work/used.raw"; then
  grep '^missing library' "$work/used.raw" | sed 's/\t/: /' | while read -r line; do say "$line"; done
  die "built programs need libraries that are not installed"
fi

# Programs the tests and the set-up run (npm and node may come from outside Debian: setup.sh
# accepts a Node.js that brings its own npm).
programs=(Xvfb xauth unzip npm node tar sha256sum)
failed=0
for p in "${programs[@]}"; do
  if ! f=$(command -v "$p"); then
    say "error: the program $p is not installed"
    failed=1
    continue
  fi
  printf 'program %s\t%s\n' "$p" "$f" >>"$work/used.raw"
done

# Keep one user per path; drop what lies in the checkout or the build folder.
awk -F'\t' -v src="$source_dir/" -v bld="$build/" '
  index($2, src) == 1 || index($2, bld) == 1 { next }
  !seen[$2]++ { print }' "$work/used.raw" >"$work/used"

# ---- 2. The owning packages, one dpkg query for all paths; paths that dpkg knows under
#         another name (the /usr merge, alternatives, symbolic links) get a second query.
owners() { # paths on stdin -> "<path>\t<package>" lines (package without architecture)
  tr '\n' '\0' | xargs -0 -r dpkg-query -S 2>/dev/null |
    awk '/^diversion by/ { next }
         { i = index($0, ": /"); pkgs = substr($0, 1, i - 1); path = substr($0, i + 2)
           n = split(pkgs, p, ", ")
           for (k = 1; k <= n; ++k) { sub(/:.*/, "", p[k]); print path "\t" p[k] } }' || true
}
cut -f2 "$work/used" | owners >"$work/owned"
cut -f1 "$work/owned" | sort -u >"$work/owned.paths"
cut -f2 "$work/used" | sort -u | comm -23 - "$work/owned.paths" >"$work/unowned"
# Other names of the unowned paths: "<name>\t<original path>".
while read -r p; do
  real=$(readlink -f "$p" 2>/dev/null || true)
  for alt in "$real" "${p#/usr}" "/usr$p" "${real#/usr}" "/usr$real"; do
    case $alt in "$p" | /usr) ;; /*) printf '%s\t%s\n' "$alt" "$p" ;; esac
  done
  # A symbolic link itself may be owned, its target by another package.
  if [ -L "$p" ]; then
    dir=$(cd "$(dirname "$p")" && pwd -P)
    printf '%s\t%s\n' "$dir/$(basename "$p")" "$p"
  fi
done <"$work/unowned" | sort -u >"$work/alternatives"
cut -f1 "$work/alternatives" | owners >"$work/owned.alt"
awk -F'\t' 'NR == FNR { orig[$1] = orig[$1] ? orig[$1] SUBSEP $2 : $2; next }
            ($1 in orig) { n = split(orig[$1], o, SUBSEP); for (k = 1; k <= n; ++k) print o[k] "\t" $2 }' \
  "$work/alternatives" "$work/owned.alt" >>"$work/owned"

# ---- 3. What setup.sh brings: its list, what that depends on, and the base system.
mapfile -t listed < <(bash "$root/scripts/setup.sh" --print-packages)
((${#listed[@]})) || die "scripts/setup.sh --print-packages printed no packages"
mapfile -t base < <(dpkg-query -W -f='${Package}\t${Essential}\t${Priority}\t${Status}\n' |
  awk -F'\t' '$4 ~ / installed$/ && ($2 == "yes" || $3 == "required") { print $1 }')
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances "${listed[@]}" "${base[@]}" 2>"$work/apt.err" |
  awk '/^[^ ]/ { sub(/^</, ""); sub(/>$/, ""); sub(/:.*/, ""); print }' | sort -u >"$work/closure" ||
  die "apt-cache depends failed: $(cat "$work/apt.err")"
for p in "${listed[@]}"; do
  grep -qxF "$p" "$work/closure" || die "apt knows no package $p (run apt-get update?)"
done

# ---- 4. Every used path needs one owner inside the closure.
awk -F'\t' '
  FILENAME == ARGV[1] { ok[$1] = 1; next }
  FILENAME == ARGV[2] { owners[$1] = owners[$1] ? owners[$1] " " $2 : $2; if ($2 in ok) good[$1] = 1; next }
  {
    if ($2 in good) next
    if (!($2 in owners)) {
      # npm and Node.js may come from outside Debian: setup.sh accepts them.
      if ($1 ~ /^program (npm|node)$/) next
      printf "none\t%s\t%s\n", $2, $1; next
    }
    split(owners[$2], o, " ")
    printf "%s\t%s\t%s\n", o[1], $2, $1
  }' "$work/closure" "$work/owned" "$work/used" | sort -t$'\t' -k1,1 -k2,2 >"$work/outside"

if [ -s "$work/outside" ]; then
  awk -F'\t' '
    $1 == "none" { printf "check-packages: error: %s (%s) lies outside the checkout and belongs to no Debian package\n", $2, $3; next }
    !($1 in shown) { shown[$1] = 1; n[$1] = 0
      printf "check-packages: error: package %s is used but scripts/setup.sh does not install it (add it to its package list): %s (%s)\n", $1, $2, $3 }
    { ++n[$1] }
    END { for (p in n) if (n[p] > 1) printf "check-packages:   (%s: %d more files)\n", p, n[p] - 1 }' "$work/outside" >&2
  failed=1
fi
((failed == 0)) || exit 1
say "ok: $(wc -l <"$work/used") files and programs from $(cut -f2 "$work/owned" | sort -u | wc -l) packages, all installed by scripts/setup.sh"
