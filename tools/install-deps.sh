#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, and makes the test locales.
# Usage: tools/install-deps.sh [locale-folder]
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcurl4-openssl-dev libssl-dev uuid-dev libboost-dev libicu-dev
          libboost-locale-dev locales gettext)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Test locales, built into a folder of the build and used through LOCPATH.
locales="${1:-}"
if [ -n "$locales" ]; then
  mkdir -p "$locales"
  make_locale() {  # input charmap name
    [ -d "$locales/$3" ] || localedef -i "$1" -f "$2" "$locales/$3" 2>/dev/null || [ -d "$locales/$3" ]
  }
  make_locale en_US CP1252 en_US.CP1252
  make_locale en_US UTF-8 en_US.UTF-8
  make_locale de_DE UTF-8 de_DE.UTF-8
  make_locale fr_FR UTF-8 fr_FR.UTF-8
  make_locale ru_RU KOI8-R ru_RU.KOI8-R
  make_locale ja_JP EUC-JP ja_JP.EUC-JP
  make_locale kok_IN UTF-8 kok_IN.UTF-8
  make_locale mni_IN UTF-8 mni_IN.UTF-8
fi
