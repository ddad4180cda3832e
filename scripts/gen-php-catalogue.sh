#!/usr/bin/env bash
# Regenerates data/php-catalogue.xml from PHP 8.2 with every extension that
# Debian packages for it installed and loaded, so the catalogue knows the
# functions and classes a web page may call whichever extensions a server
# enables. Installs the missing packages first (with sudo when not root).
#
#   scripts/gen-php-catalogue.sh [--output FILE]
#
# Left out: the server programs (cgi, fpm, phpdbg) and the packages that
# change the engine rather than add to it (opcache, xdebug, pcov, tideways,
# uopz); gmagick and yac, which conflict with imagick and apcu.
set -euo pipefail
cd "$(dirname "$0")/.."

output=data/php-catalogue.xml
if [[ "${1:-}" == "--output" && -n "${2:-}" ]]; then
  output=$2
fi

extensions=(
  amqp apcu ast bcmath bz2 curl dba ds enchant gd gearman gmp gnupg http
  igbinary imagick imap interbase intl ldap libvirt-php mailparse maxminddb
  mbstring mcrypt memcache memcached mongodb msgpack mysql oauth odbc pgsql
  pinba ps pspell psr raphf redis rrd snmp soap solr sqlite3 ssh2 stomp
  sybase tidy uploadprogress uuid xml xmlrpc yaml zip zmq
)
packages=(php8.2-cli php8.2-common)
for e in "${extensions[@]}"; do packages+=("php8.2-$e"); done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Every module Debian ships for 8.2 is loaded for this run alone, in the
# order of their priorities (a module after those it needs), whatever the
# machine's ini files enable; engine extensions (zend_extension) are not.
modules=/etc/php/8.2/mods-available
args=(-n -d memory_limit=1G)
while read -r _ ini; do
  name=$(sed -n 's/^[[:space:]]*extension[[:space:]]*=[[:space:]]*\([A-Za-z0-9_.-]*\).*/\1/p' "$ini" | head -n1)
  [[ -n "$name" ]] && args+=(-d "extension=${name%.so}")
done < <(for ini in "$modules"/*.ini; do
           priority=$(sed -n 's/^;[[:space:]]*priority=\([0-9]*\).*/\1/p' "$ini" | head -n1)
           echo "${priority:-20} $ini"
         done | sort -n -k1,1 -k2,2)

php "${args[@]}" scripts/gen-php-catalogue.php --words src/lexer/tables/php_words.tsv --output "$output"
echo "Wrote $output"
