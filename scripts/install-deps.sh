#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Quiet and idempotent: apt-get runs only when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-mysql libqt6opengl6-dev qt6-translations-l10n
  mariadb-server mariadb-client
  libssl-dev libxml2-dev libxml2-utils libxmlsec1-dev xmlsec1 openssl tzdata
  libcurl4-openssl-dev zlib1g-dev libzip-dev
  libzxing-dev nlohmann-json3-dev libsimpleini-dev
  fonts-liberation fonts-liberation2 poppler-utils zbar-tools xvfb xauth xdotool x11-utils openbox
  dbus dbus-bin at-spi2-core gir1.2-atspi-2.0 python3-gi tesseract-ocr tesseract-ocr-por
  libxcb1-dev
  libp11-dev p11-kit-modules softhsm2 opensc
  cups-client clang-tidy shellcheck
  libcups2-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
