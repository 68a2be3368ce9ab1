# Sourced by ./play and ./test: installs the Debian packages the build needs, once.
# Usage: sinkhole_require_packages PACKAGE...
sinkhole_require_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Sinkhole needs these Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]} ..." >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null || { echo "apt-get update failed" >&2; exit 1; }
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
        { echo "apt-get install failed for: ${missing[*]}" >&2; exit 1; }
}

SINKHOLE_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libsqlite3-dev nlohmann-json3-dev libbullet-dev libcurl4-openssl-dev
    libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libasound2-dev libx11-dev libgl-dev libegl-dev libstb-dev
    libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core fonts-comfortaa ca-certificates
    # sinkhole-live: HTTP (with zlib for gzip bodies), PostgreSQL's client library, OpenSSL's libcrypto
    libcpp-httplib-dev zlib1g-dev libpq-dev libssl-dev
)
SINKHOLE_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev postgresql chromium xvfb xauth python3 appstream desktop-file-utils man-db openbox)
# tools/fuzz.sh: clang and its libFuzzer and sanitizer runtimes.
SINKHOLE_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
