#!/usr/bin/env bash
# Packages the program of the build folder given (or, with none, builds the release program
# and its package), checks its contents, desktop entry, metainfo and lintian's verdict, unpacks
# it into a scratch root and starts the unpacked program offscreen as a normal user whose
# program folder is read-only: its data must appear under that user's XDG_DATA_HOME. Exit 77
# (skipped) when a tool is missing; scripts/bootstrap installs them.
#
# test-package.sh <source folder> [<build folder>]
set -euo pipefail
src=$(cd "$1" && pwd)
built=${2:-}

for tool in dpkg-deb dpkg-shlibdeps dpkg-buildflags desktop-file-validate appstreamcli lintian \
  sqlite3 setpriv file; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (scripts/bootstrap installs it)"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -n "$built" ]; then
  echo "== packaging the program built in $built"
  deb=$("$src/scripts/package" --built "$built" "$scratch/deb" 2>"$scratch/build.log" | tail -n 1) \
    || { tail -n 40 "$scratch/build.log"; fail "scripts/package --built failed"; }
else
  # One build folder for every run: later runs rebuild only what changed.
  echo "== building the release program and its package"
  deb=$(BUILD_DIR="$src/build-package" "$src/scripts/package" 2>"$scratch/build.log" | tail -n 1) \
    || { tail -n 40 "$scratch/build.log"; fail "scripts/package failed"; }
fi
[ -f "$deb" ] || fail "scripts/package did not print a package path: '$deb'"
echo "$deb ($(stat -c %s "$deb") bytes)"

echo "== contents"
dpkg-deb -c "$deb" | tee "$scratch/contents"
for path in ./usr/bin/quelmChimedeck \
  ./usr/share/applications/org.quelm.chimedeck.desktop \
  ./usr/share/icons/hicolor/scalable/apps/quelmChimedeck.svg \
  ./usr/share/icons/hicolor/256x256/apps/quelmChimedeck.png \
  ./usr/share/metainfo/org.quelm.chimedeck.metainfo.xml \
  ./usr/share/doc/quelmchimedeck/copyright \
  ./usr/share/man/man1/quelmChimedeck.1.gz \
  ./usr/share/man/zh_CN/man1/quelmChimedeck.1.gz; do
  grep -q " $path\$" "$scratch/contents" || fail "the package lacks $path"
done
if grep -E -q 'plan\.dll|Config\.ini' "$scratch/contents"; then
  fail "the package must not carry data files"
fi

echo "== control"
dpkg-deb -f "$deb" Package Version Depends Recommends | tee "$scratch/control"
depends=$(dpkg-deb -f "$deb" Depends)
# Found by the packaging tools (libraries) and named by us (plugins, fonts, translations).
for dep in libc6 libqt6widgets6 libqt6core6 libsqlite3-0 libpulse0 gstreamer1.0-plugins-good \
  gstreamer1.0-plugins-base gstreamer1.0-pulseaudio fonts-noto-cjk qt6-translations-l10n; do
  grep -E -q "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep"
done
# The one MP3 decoder the program plays through (mpg123audiodec) comes from a package it
# depends on, not from one that happens to be installed here.
decoder_pkg=$(dpkg -S '*/gstreamer-1.0/libgstmpg123.so' | head -1 | cut -d: -f1)
[ -n "$decoder_pkg" ] || fail "no installed package holds mpg123audiodec"
grep -E -q "(^|, )$decoder_pkg( |,|$)" <<<"$depends" || fail "Depends lacks $decoder_pkg (mpg123audiodec)"
# Every dependency is a real package: one of each group of alternatives is installed here.
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  ok=0
  IFS='|' read -ra alts <<<"$group"
  for alt in "${alts[@]}"; do
    name=$(awk '{print $1}' <<<"$alt")
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
      ok=1
    fi
  done
  [ $ok = 1 ] || fail "dependency '$group' is not installed on this machine"
done

echo "== unpacked into a scratch root"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
file "$root/usr/share/icons/hicolor/256x256/apps/quelmChimedeck.png" | grep -q "256 x 256" \
  || fail "the PNG icon is not 256 px"

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/org.quelm.chimedeck.desktop" \
  | tee "$scratch/desktop.log"
if grep -E -q ': (error|warning):' "$scratch/desktop.log"; then
  fail "desktop-file-validate"
fi

echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quelm.chimedeck.metainfo.xml" \
  || fail "appstreamcli validate"

echo "== lintian"
lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$scratch/lintian.log" \
  || true
if grep -q '^E:' "$scratch/lintian.log"; then
  fail "lintian reports errors"
fi

echo "== the unpacked program as a normal user, its folder read-only"
home="$scratch/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
chmod 555 "$root/usr/bin"
run=()
uid=$(id -u)
if [ "$uid" -eq 0 ]; then
  uid=65534
  chown -R "$uid:$uid" "$home"
  run=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
fi
echo "== --help and --version without a display, a data folder or a lock"
for option in --help --version; do
  said=$(cd / && timeout 20 "${run[@]}" env -i PATH=/usr/bin:/bin HOME="$home" \
    XDG_DATA_HOME="$home/data" "$root/usr/bin/quelmChimedeck" "$option" 2>&1) \
    || fail "quelmChimedeck $option did not end with 0: $said"
  grep -q "quelmChimedeck" <<<"$said" || fail "quelmChimedeck $option printed: $said"
done
grep -q "用法" <<<"$said$(cd / && "${run[@]}" env -i "$root/usr/bin/quelmChimedeck" --help)" \
  || fail "--help is not in Chinese"
[ ! -e "$home/data" ] || fail "--help or --version made a data folder"

out=$(cd / && timeout 60 "${run[@]}" env -i PATH=/usr/bin:/bin HOME="$home" \
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
  QT_QPA_PLATFORM=offscreen QUELM_REPORT_SHOWN=exit "$root/usr/bin/quelmChimedeck" 2>&1) \
  || fail "the program did not start and end: $out"
echo "$out"
grep -q "window shown" <<<"$out" || fail "the window was not shown: $out"

db="$home/data/quelmChimedeck/plan.dll"
[ -f "$db" ] || fail "no plan.dll under XDG_DATA_HOME"
[ "$(stat -c %u "$db")" = "$uid" ] || fail "plan.dll does not belong to the user"
tables=$(sqlite3 "$db" "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'tb_%' ORDER BY name)")
[ "$tables" = "tb_Holiday tb_Log tb_Plan" ] || fail "plan.dll tables: '$tables'"
[ ! -e "$root/usr/bin/plan.dll" ] || fail "plan.dll beside the read-only program"
ls -la "$home/data/quelmChimedeck"
echo "package test passed"
