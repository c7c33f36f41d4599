#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and their real peers need.
# Idempotent: packages already present are skipped, and the package lists are refreshed
# only when something is missing. Uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  clang-14 libclang-rt-14-dev
  # test and benchmark frameworks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # GUI and drawing
  qt6-base-dev libgl-dev poppler-utils fonts-liberation fonts-dejavu-core xvfb xauth
  # databases
  libsqlite3-dev sqlite3 unixodbc-dev odbcinst libsqliteodbc
  # archives
  zlib1g-dev libminizip-dev zip unzip
  # test-only peers and differential references
  libgmp-dev libpcre2-dev libxml2-utils python3 python3-xlrd lua5.4
  # de_DE.UTF-8, under which the design-file and report tests prove numbers ignore the locale
  locales
)

# The German locale is generated once, whichever way the script ends.
ensure_de_locale() { if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && command -v locale-gen >/dev/null; then S=""; [ "$(id -u)" -ne 0 ] && S="sudo"; $S sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen; grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $S tee -a /etc/locale.gen >/dev/null; $S locale-gen >/dev/null; fi; }
trap 'ensure_de_locale || true' EXIT

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
