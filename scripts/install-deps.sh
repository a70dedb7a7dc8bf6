#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zorvalen need.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libdeflate-dev libssl-dev libicu-dev libre2-dev nlohmann-json3-dev
  libargon2-dev libsqlite3-dev libcurl4-openssl-dev
  # independent programs the interop tests and fixture scripts talk to
  libreoffice-calc-nogui python3-openpyxl python3-pil nodejs
  # LibreOffice's Python bridge: a test has LibreOffice open our encrypted files
  python3-uno
)

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The MCP client test drives `zorvalen mcp` with the official TypeScript SDK.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! command -v npm >/dev/null 2>&1; then
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends npm >/dev/null
fi
client="$root/app/tests/mcp_client"
if [ -f "$client/package-lock.json" ] && [ ! -d "$client/node_modules" ]; then
  (cd "$client" && npm ci --no-audit --no-fund --silent >/dev/null)
fi
