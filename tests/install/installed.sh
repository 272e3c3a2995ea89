#!/usr/bin/env bash
# Korvid installed as Linux users expect: cmake --install into a temporary prefix, the
# installed korvid started from its desktop entry by a user who cannot write to the
# program's folder (the data then goes to that user's XDG data folder), and the Debian
# package with its contents and dependencies. Runs on a display of its own.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/korvid-installed.XXXXXX)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "installed: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/korvid lib/korvid/korvid lib/korvid/korvid-edit lib/korvid/korvid-install \
         lib/korvid/libplatform.so lib/korvid/libwebexwin.so lib/korvid/pages/start.html \
         share/korvid/pages/start.html share/korvid/help share/applications/korvid.desktop \
         share/icons/hicolor/32x32/apps/korvid.png share/icons/hicolor/128x128/apps/korvid.png; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
desktop-file-validate "$prefix/share/applications/korvid.desktop" || fail "korvid.desktop is not valid"
grep -qx 'MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;' \
  "$prefix/share/applications/korvid.desktop" || fail "korvid.desktop lacks its MIME types"
# The installed programs find their libraries beside them and nothing in the build.
for f in korvid korvid-install libwebexwin.so; do
  rpath=$(readelf -d "$prefix/lib/korvid/$f" | grep -E 'R(UN)?PATH' || true)
  [[ $rpath == *'[$ORIGIN]'* ]] || fail "$f has the run path '$rpath'"
done

# Started as the desktop does: the entry's Exec line with its field code dropped, the
# prefix's bin on the PATH, by a user who may not write to the program's folder.
user=(env)
home=$work/home
mkdir -p "$home"
chmod 755 "$work"
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$home"
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env)
fi
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/korvid.desktop")
read -r -a command <<< "${exec_line// %u/}"
"${user[@]}" -u KORVID_HOME -u XDG_DATA_HOME HOME="$home" PATH="$prefix/bin:$PATH" \
  NO_AT_BRIDGE=1 "${command[@]}" &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvid - ' | head -n 1) ||
  fail "the installed korvid opened no window"
timeout 10 xdotool windowfocus --sync "$window" key F3 || true
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the installed korvid ended with status $status"
[ -f "$home/.local/share/korvid/korvid.INI" ] || fail "no profile in the XDG data folder"
[ ! -e "$prefix/lib/korvid/korvid.INI" ] || fail "a profile in the program's folder"

# The Debian package: built by CPack from the same build, listed with dpkg-deb.
cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/deb/korvid_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in './usr/bin/korvid -> ../lib/korvid/korvid' ./usr/lib/korvid/korvid ./usr/lib/korvid/libwebexwin.so \
         ./usr/lib/korvid/libplatform.so ./usr/share/korvid/help/ ./usr/share/applications/korvid.desktop \
         ./usr/share/icons/hicolor/48x48/apps/korvid.png; do
  grep -qF -- "$f" <<< "$contents" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for p in libgtk-3-0 libwebkit2gtk-4.1-0 libc6 libstdc++6; do
  [[ $depends == *"$p "* || $depends == *"$p," || $depends == *"$p" ]] || fail "the package does not depend on $p: $depends"
done
echo "installed: $(wc -l <<< "$contents") entries in $(basename "$deb"), depends on: $depends"
