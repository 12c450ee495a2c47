# Sourced by ./run-demo and ./run-tests: installs the Debian packages the
# project needs when they are missing (as root), or prints the command to
# run (as any other user) and stops.

DROVIK_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libcli11-dev libpcg-cpp-dev
  libcpp-httplib-dev libfmt-dev libutfcpp-dev)
DROVIK_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev librapidxml-dev)

# Prints the packages of the given list that are not installed.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# ensure_packages PKG...: installs the missing ones.
ensure_packages() {
  local missing
  missing=$(missing_packages "$@" | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
  else
    echo "These Debian packages are missing: $missing" >&2
    echo "Install them with:  sudo apt-get install -y $missing" >&2
    exit 1
  fi
}

# ensure_node: Node.js and npm for the browser tests, from Debian's packages.
ensure_node() {
  if command -v node >/dev/null && command -v npm >/dev/null; then return 0; fi
  ensure_packages nodejs npm
}

JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
