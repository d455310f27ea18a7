#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Quorbelin.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PAQUETS=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-mysql
  qt6-httpserver-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  # Image formats beyond the built-in ones (WebP…), for the images an import names.
  qt6-image-formats-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev
  libxlsxwriter-dev libminizip-dev libfreexl-dev zlib1g-dev libcrypt-dev libgumbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3 libsqlite3-dev
  mariadb-server mariadb-client libmariadb-dev
  dbus dbus-x11 gnome-keyring libsecret-tools
  xvfb xauth fonts-dejavu-core fonts-material-design-icons-iconfont
  # LibreOffice without its interface: the import and export round-trip tests convert with it
  # (55 packages, 82 MB to download, 266 MB on disk, about 2 minutes to install).
  libreoffice-calc-nogui
)
manquants=()
for p in "${PAQUETS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if [ ${#manquants[@]} -gt 0 ]; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${manquants[@]}"
fi
