# Installs what building the game needs on a Debian machine, if it is missing.
# Sourced by ./play, ./test and ./bench.
surgeon_packages=(cmake ninja-build g++ pkg-config python3 libbullet-dev libglm-dev nlohmann-json3-dev
                  libgtest-dev libgmock-dev libbenchmark-dev libvalijson-dev)
# The desktop window: SDL2, GL through epoxy, FreeType (the font ships under
# content/fonts/), stb for PNG files, Mesa's software renderer; Xvfb and xauth
# for the window tests.
surgeon_packages+=(libsdl2-dev libepoxy-dev libfreetype-dev libstb-dev
                   libgl1-mesa-dri xvfb xauth)
# Xlib, for the window to tell that it was destroyed from outside; xdotool and
# openbox, for the window tests that end a window from outside (they skip
# themselves without them).
surgeon_packages+=(libx11-dev xdotool openbox)
# glTF models in the window (header only).
surgeon_packages+=(libtinygltf-dev)
# The developer overlay (F1) in the window.
surgeon_packages+=(libimgui-dev)
# Services: HTTP hits, and the loopback server their tests answer with.
surgeon_packages+=(libcurl4-openssl-dev libcpp-httplib-dev)
# Sound in the window, and reminders on the desktop's notification service.
surgeon_packages+=(libsdl2-mixer-dev libnotify-dev)
# The advert creatives' script (tools/make_creatives.py) draws with Pillow.
surgeon_packages+=(python3-pil)
# The Debian package (cpack -G DEB: dpkg-shlibdeps, file) and the checks of
# what it installs (objdump, desktop-file-validate).
surgeon_packages+=(dpkg-dev file binutils desktop-file-utils)

surgeon_install_missing() {
    local missing=()
    for p in "${surgeon_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# How many jobs a build and a test run take at once: $JOBS when set (a whole
# number above 0), else every core of the machine.
surgeon_jobs=${JOBS:-$(nproc)}
if ! [[ $surgeon_jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "JOBS is a whole number above 0 (the jobs to run at once), got \"$surgeon_jobs\"" >&2
    exit 2
fi

# surgeon_build DIR [cmake options...]: configures (once) and builds.
surgeon_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$surgeon_jobs"
}
