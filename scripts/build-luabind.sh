#!/usr/bin/env bash
# Builds luabind as a static library against Lua 5.1 under build/luabind/<version>/.
# The source comes from the distribution's own source package. When the machine has no
# deb-src entries, a private source list is derived from its own apt sources and used with
# private list and cache folders, so the system's apt state is left as it is.
# A finished build is kept; a second run only checks that it is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=0.9.1+git20150823
prefix="$root/build/luabind/$version"
stamp="$prefix/.built"
if [ -f "$stamp" ]; then
  exit 0
fi

work="$root/build/luabind/work"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts" "$work/src"

# deb-src entries from the machine's own sources: one-line lists and deb822 files.
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
  done
} >"$work/apt/parts/velmira-src.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -e 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/parts/$(basename "$f")"
done

apt_opts=(
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::Etc::SourceParts=$work/apt/parts"
  -o "Dir::State::Lists=$work/apt/lists"
  -o "Dir::Cache=$work/apt/cache"
  -o "APT::Sandbox::User=root"
)
echo "build-luabind: fetching the luabind source package"
apt-get -q "${apt_opts[@]}" update >/dev/null
(cd "$work/src" && apt-get -q "${apt_opts[@]}" source luabind >/dev/null)
srcdir=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name 'luabind-*' | head -n 1)
if [ -z "$srcdir" ]; then
  echo "build-luabind: the luabind source package did not unpack" >&2
  exit 1
fi

# Patches for C++20 with g++ 12 and clang 14, applied to the unpacked copy only.
if [ -f "$root/scripts/luabind-cxx20.patch" ]; then
  patch -d "$srcdir" -p1 --forward --silent <"$root/scripts/luabind-cxx20.patch"
fi

cat >"$srcdir/luabind/build_information.hpp" <<'H'
#ifndef VELMIRA_LUABIND_BUILD_INFORMATION_HPP
#define VELMIRA_LUABIND_BUILD_INFORMATION_HPP
#endif
H

echo "build-luabind: compiling"
obj="$work/obj"
mkdir -p "$obj"
cxx=${LUABIND_CXX:-g++}
flags=(-std=c++20 -O2 -fPIC -DNDEBUG -DLUABIND_USE_CXX11 -DBOOST_BIND_GLOBAL_PLACEHOLDERS -w -I"$srcdir" -I/usr/include/lua5.1)
for s in "$srcdir"/src/*.cpp; do
  "$cxx" "${flags[@]}" -c "$s" -o "$obj/$(basename "${s%.cpp}").o" &
  # two compilers at a time
  if [ "$(jobs -rp | wc -l)" -ge 2 ]; then wait -n; fi
done
wait
mkdir -p "$prefix/lib" "$prefix/include"
ar rcs "$prefix/lib/libluabind.a" "$obj"/*.o
cp -r "$srcdir/luabind" "$prefix/include/"
cp "$srcdir/LICENSE.txt" "$prefix/"
rm -rf "$work"
touch "$stamp"
echo "build-luabind: built $prefix/lib/libluabind.a"
