#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build and test, but only
# those that are missing, and only when we may (root, or sudo without a
# password prompt). Sourced by demo.sh and test.sh.
qvr_need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo="sudo -n"
    else
      echo "Missing packages (${missing[*]}); run as root or with sudo to install them." >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  $sudo apt-get install -y -qq "${missing[@]}"
}

QVR_BUILD_PACKAGES=(g++ make cmake pkg-config libncurses-dev libcli11-dev)
# The history database: SQLite, and SHA-256 from nettle.
QVR_BUILD_PACKAGES+=(libsqlite3-dev nettle-dev)
# The shop's history server: PostgreSQL's client library, and its server for
# the tests, which start a cluster of their own.
QVR_BUILD_PACKAGES+=(libpq-dev)
QVR_BUILD_PACKAGES+=(libserialport-dev)
# Channel lists exchanged with spreadsheets: the RFC 4180 reader.
QVR_BUILD_PACKAGES+=(libcsv-dev)
# The printout as PDF: cairo with fontconfig's monospaced font, libpaper's
# paper size; printers as CUPS queues through libcups.
QVR_BUILD_PACKAGES+=(libcairo2-dev libpaper-dev fonts-dejavu-core libcups2-dev)
QVR_TEST_PACKAGES=(libgtest-dev libgmock-dev libvterm-dev clang libclang-rt-14-dev postgresql)
# The captures of program output in the documents (scripts/captures.sh)
# set the history's user and host with the sqlite3 program.
QVR_TEST_PACKAGES+=(sqlite3)
# The printing tests read PDFs back with poppler's tools and print through a
# CUPS daemon of their own.
QVR_TEST_PACKAGES+=(poppler-utils cups-daemon)
