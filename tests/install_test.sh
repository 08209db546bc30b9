#!/bin/sh
# Installs the build below a temporary DESTDIR with another prefix and checks
# that the program starts from there and the desktop files are in place.
set -eu
build="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /opt/kelvane --component program >/dev/null
root="$stage/opt/kelvane"
for f in bin/dromlet libexec/kelvane/dromlet libexec/kelvane/dromlet-smb libexec/kelvane/libkelvane_window.so \
         share/applications/dromlet.desktop share/icons/hicolor/scalable/apps/dromlet.svg; do
  [ -e "$root/$f" ] || { echo "missing: $f" >&2; exit 1; }
done
"$root/bin/dromlet" --version | grep -q "^dromlet (Kelvane Professional)"
desktop-file-validate "$root/share/applications/dromlet.desktop"
echo "installed layout ok"
