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
  # real FTP and HTTP servers of the net client tests (nginx runs from a test folder only)
  python3-pyftpdlib nginx openssl
  # real SMTP server, uuencode/uudecode and time zones of the mail tests
  python3-aiosmtpd sharutils tzdata
  # the Excel export tests convert the written sheets with LibreOffice
  libreoffice-calc-nogui
  # the form controls' tests run under a decimal-comma locale (de_DE.UTF-8, generated below)
  locales
  # bitmap tests: PIL and ImageMagick write and read back the .bmp fixtures
  python3-pil imagemagick
  # service controller: libsystemd's D-Bus client, and a private bus with a fake service
  # manager in its tests
  libsystemd-dev dbus-daemon python3-dbus python3-gi util-linux
  # ShellExecute and the document opener start the desktop's program through xdg-open
  xdg-utils
  # bench/startup.sh: wall-clock runs (hyperfine) and whole-process instruction counts (valgrind)
  hyperfine valgrind
  # bench: /usr/bin/time measures whole-process peak memory; linux-perf profiles the interpreter
  time linux-perf
)

# Generates de_DE.UTF-8 when it is missing, on every run (also when no package was missing).
ensure_test_locale() {
  if command -v locale >/dev/null && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
      $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
      grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
      $sudo locale-gen >/dev/null
    elif command -v localedef >/dev/null; then
      $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
  fi
}
POLICY_SET=""
on_exit() {
  if [ -n "$POLICY_SET" ]; then $SUDO rm -f /usr/sbin/policy-rc.d; fi
  ensure_test_locale
}
trap on_exit EXIT

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# A policy answering 101 keeps the install from starting system services (nginx): the
# tests start their own instances on free ports.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  POLICY_SET=1
fi
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
