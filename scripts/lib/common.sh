# The pieces the project's scripts share. Sourced, never run:
#
#   . "$root/scripts/lib/common.sh"
#
# Nothing here changes the machine's own apt configuration: sources are
# fetched through a private one kept in the build folder.

# as_root: how this script may run a command as root: an empty array as
# root, (sudo) where sudo needs no password, (none) when it cannot.
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo)
else
  as_root=(none)
fi
can_be_root() { [ "${as_root[*]}" != none ]; }

# debian_source_lines FILE: a deb-src line in FILE for every Debian archive
# apt already takes its packages from; false when apt knows none (a machine
# whose package lists were never read is given them first, where it may).
debian_source_lines() {
  local out=$1
  list() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(ORIGIN)' 2>/dev/null |
      awk '$4 == "Debian" { print "deb-src " $1 " " $2 " " $3 }' | sort -u >"$out"
    [ -s "$out" ]
  }
  list && return 0
  can_be_root && "${as_root[@]}" apt-get update -qq
  list
}

# private_apt DIR: an apt configuration of its own under DIR for every
# archive of debian_source_lines (its source list, package lists and cache;
# one each, since a mirror may list a source it does not hold, and then
# another archive's copy is taken), with the lists read.
private_apt() {
  local dir=$1 n=0 line
  mkdir -p "$dir"
  debian_source_lines "$dir/sources.list" ||
    { echo "${0##*/}: apt reads no Debian archive, so no source package can be fetched" >&2; return 1; }
  private_apt_dirs=()
  while read -r line; do
    local a="$dir/archive$n"
    mkdir -p "$a/lists/partial" "$a/cache/archives/partial" "$a/parts"
    echo "$line" >"$a/sources.list"
    apt_of "$a"
    apt-get "${apt_options[@]}" update -qq || return 1
    private_apt_dirs+=("$a")
    n=$((n + 1))
  done <"$dir/sources.list"
}
# apt_of ARCHIVE_DIR: apt_options, apt's options for one of private_apt's archives.
apt_of() {
  apt_options=(-o Dir::Etc::SourceList="$1/sources.list" -o Dir::Etc::SourceParts="$1/parts"
               -o Dir::State::Lists="$1/lists" -o Dir::Cache="$1/cache"
               -o APT::Sandbox::User="$(id -un)" -o Debug::NoLocking=1)
}

# installed_source PACKAGE: the source package and version of an installed
# binary package, as NAME=VERSION (the package's own name when it is not
# installed).
installed_source() {
  local v
  v=$(dpkg-query -W -f='${source:Package}=${source:Version}' "$1" 2>/dev/null || true)
  echo "${v:-$1}"
}

# download_sources DIR NAME[=VERSION]...: each source package's files
# downloaded into DIR from one of private_apt's archives (the version asked
# for, or where that one has left them all, the newest there is).
download_sources() {
  local dir=$1 p name v a got
  shift
  mkdir -p "$dir"
  for p in "$@"; do
    name=${p%%=*} got=0
    for v in "${p#*=}" $(for a in "${private_apt_dirs[@]}"; do apt_of "$a"; apt-cache "${apt_options[@]}" showsrc "$name"; done |
                         sed -n 's/^Version: //p' | sort -r -V -u); do
      [ "$v" != "$name" ] || continue
      for a in "${private_apt_dirs[@]}"; do
        apt_of "$a"
        if (cd "$dir" && apt-get "${apt_options[@]}" source -qq --download-only "$name=$v" >/dev/null 2>&1); then
          got=1; break 2
        fi
      done
    done
    [ $got -eq 1 ] || { echo "${0##*/}: no source of $name could be downloaded" >&2; return 1; }
  done
}

# fetch_sources DIR NAME[=VERSION]...: download_sources, and each unpacked in DIR.
fetch_sources() {
  local dir=$1 dsc
  download_sources "$@" || return 1
  # apt has checked every file against the archive's signed index already.
  for dsc in "$dir"/*.dsc; do (cd "$dir" && dpkg-source -q --no-check -x "$dsc" >/dev/null); done
}

# build_zlib_and_png SRC PREFIX CC AR [FLAGS...]: zlib and libpng, unpacked
# by fetch_sources in SRC, compiled with CC and FLAGS into static libraries
# (PREFIX/lib/libz.a, PREFIX/lib/libpng16.a) with their headers in
# PREFIX/include. libpng is configured as its own build configures it by
# default.
build_zlib_and_png() {
  local src=$1 prefix=$2 cc=$3 ar=$4 zlib png
  shift 4
  zlib=$(find "$src" -maxdepth 1 -type d -name 'zlib-*' | head -1)
  png=$(find "$src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
  [ -n "$zlib" ] && [ -n "$png" ] || { echo "${0##*/}: the zlib or libpng sources did not unpack" >&2; return 1; }
  mkdir -p "$prefix/lib" "$prefix/include"

  # compile_all SRC_DIR OBJ_DIR FLAGS... -- NAMES...: each NAME.c, side by side.
  compile_all() {
    local from=$1 to=$2 flags=() pids=() f status=0
    shift 2
    while [ "$1" != -- ]; do flags+=("$1"); shift; done
    shift
    mkdir -p "$to"
    for f in "$@"; do $cc -O2 -DNDEBUG "${flags[@]}" -c "$from/$f.c" -o "$to/$f.o" & pids+=($!); done
    for f in "${pids[@]}"; do wait "$f" || status=1; done
    return $status
  }
  compile_all "$zlib" "$prefix/obj/zlib" "$@" -DHAVE_UNISTD_H -- adler32 compress crc32 deflate gzclose \
    gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil
  rm -f "$prefix/lib/libz.a"
  $ar rcs "$prefix/lib/libz.a" "$prefix"/obj/zlib/*.o
  cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"

  cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
  compile_all "$png" "$prefix/obj/png" "$@" -I"$prefix/include" -- png pngerror pngget pngmem pngpread \
    pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite pngwtran pngwutil
  rm -f "$prefix/lib/libpng16.a"
  $ar rcs "$prefix/lib/libpng16.a" "$prefix"/obj/png/*.o
  cp "$png/png.h" "$png/pngconf.h" "$png/pnglibconf.h" "$prefix/include/"
}
