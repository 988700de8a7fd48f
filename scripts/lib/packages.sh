# ensure_packages PKG...: installs with apt-get what is not installed yet (idempotent).
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# package_list NAME...: the packages listed in scripts/packages/NAME.txt (comments stripped).
package_list() {
  local name
  for name in "$@"; do
    sed -e 's/#.*//' "$(dirname "${BASH_SOURCE[0]}")/../packages/$name.txt"
  done
}
