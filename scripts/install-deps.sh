#!/usr/bin/env bash
# Installs the Debian packages Kestrix needs to build, run and test, and only
# those that are missing. Usage: scripts/install-deps.sh [--bench]
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  libqscintilla2-qt6-dev qt6-webengine-dev qtkeychain-qt6-dev
  qt6-image-formats-plugins fonts-dejavu-core adwaita-icon-theme
  libgtest-dev libgmock-dev
  libicu-dev
  php-cli tidy python3 w3c-sgml-lib libxml2-utils
  subversion libchm-dev fp-utils
  python3-pyftpdlib python3-openssl openssl vsftpd
  xvfb xauth
  poppler-utils desktop-file-utils shared-mime-info
  dbus-daemon dbus-bin gnome-keyring libsecret-1-0
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libbenchmark-dev geany universal-ctags x11-utils libxcb1-dev libxcb-xtest0-dev libxcb-damage0-dev
    ripgrep jq curl lftp time)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
