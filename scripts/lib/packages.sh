# ensure_packages PKG...: installs with apt-get what is not installed yet (idempotent). Prints
# one "installing: PKG" line per package; apt's own output is shown only when it fails.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  for pkg in "${missing[@]}"; do echo "installing: $pkg"; done
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local log errors status=0
  log=$(mktemp) || return 1
  errors=$(mktemp) || { rm -f "$log"; return 1; }
  # Another apt-get may hold the lock for a while (unattended upgrades, a second script): wait
  # for it, within a bound, instead of failing at once.
  local apt=(apt-get -q -o DPkg::Lock::Timeout=600)
  {
    "${sudo[@]}" "${apt[@]}" update &&
      "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
  } >"$log" 2>"$errors" || status=$?
  if [ "$status" -ne 0 ]; then
    # apt's errors; its whole output when it said nothing on stderr.
    if [ -s "$errors" ]; then cat "$errors" >&2; else cat "$log" >&2; fi
    echo "could not install: ${missing[*]} (apt-get exited with $status)" >&2
  fi
  rm -f "$log" "$errors"
  return "$status"
}

# ensure_package_lists NAME...: ensure_packages for the packages listed in
# scripts/packages/NAME.txt (one a line, # starts a comment). A missing list is an error.
ensure_package_lists() {
  local dir name line packages=()
  dir=$(dirname "${BASH_SOURCE[0]}")/../packages
  for name in "$@"; do
    if [ ! -f "$dir/$name.txt" ]; then
      echo "no package list scripts/packages/$name.txt" >&2
      return 1
    fi
    while IFS= read -r line || [ -n "$line" ]; do
      line=${line%%#*}
      line=${line//[[:space:]]/}
      [ -n "$line" ] && packages+=("$line")
    done <"$dir/$name.txt"
  done
  ensure_packages "${packages[@]}"
}

# ensure_locale NAME: generates the locale NAME (for example zh_CN.UTF-8) when this machine
# has not got it, so the tests run the programs in it as a user of that language would (the
# `locales` package holds the sources). Idempotent; as root, or through sudo.
ensure_locale() {
  local name=$1
  local short=${name/UTF-8/utf8}
  locale -a 2>/dev/null | grep -qx -e "$name" -e "$short" && return 0
  echo "generating locale: $name"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" localedef -i "${name%%.*}" -f "${name#*.}" "$name"
}
