#!/usr/bin/env bash
# The installed game, from this build's binary:
#
#   package_test.sh prefix BUILD SOURCE CMAKE CPACK
#       installs into a fresh prefix (then moves it), checks the layout and
#       the menu entry, and plays level 0 headless from another folder;
#   package_test.sh deb BUILD SOURCE CMAKE CPACK
#       builds the Debian package, checks that its Depends names the package
#       of every shared library the game loads, extracts it and plays level 0
#       headless from another folder.
#
# The prefix and the extracted tree lie outside the build folder, so the
# game can only find its content in its own share/surgeon.
set -euo pipefail
mode=$1 build=$2 source=$3 cmake=$4 cpack=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# plays PROGRAM through level 0 from a folder that is neither the build's nor the sources'.
play_level0() {
    local program=$1 out
    mkdir -p "$scratch/elsewhere"
    rm -f "$scratch"/prefs.txt*
    if ! out=$(cd "$scratch/elsewhere" && timeout 120 "$program" --headless \
        --input "$source/content/input/level0.txt" --prefs "$scratch/prefs.txt" --state "$scratch/state" --config "$scratch/config" 2>&1); then
        fail "$program did not play level 0 from another folder:"$'\n'"$out"
    fi
    case "$out" in *"cannot open"* | *"error: "*) fail "$program: $out" ;; esac
    grep -q '^Level=1$' "$scratch/prefs.txt" || fail "$program: level 0 was not completed"
}

# checks the FHS layout under PREFIX.
check_layout() {
    local prefix=$1
    for f in bin/surgeon share/surgeon/scenes/Consent.jsonc share/surgeon/settings.jsonc \
        share/surgeon/fonts/DejaVuSans.ttf share/surgeon/fonts/LICENSE share/surgeon/models/Chest.glb \
        share/applications/surgeon.desktop share/icons/hicolor/256x256/apps/surgeon.png \
        share/icons/hicolor/48x48/apps/surgeon.png; do
        [ -f "$prefix/$f" ] || fail "no $f under the prefix"
    done
    [ ! -e "$prefix/share/surgeon/input" ] || fail "the runner's input files were installed"
    grep -qx 'Exec=surgeon' "$prefix/share/applications/surgeon.desktop" || fail "the menu entry does not run surgeon alone"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$prefix/share/applications/surgeon.desktop" || fail "the menu entry is not valid"
    fi
}

case "$mode" in
prefix)
    "$cmake" --install "$build" --prefix "$scratch/prefix" >/dev/null
    check_layout "$scratch/prefix"
    play_level0 "$scratch/prefix/bin/surgeon"
    # A prefix moved as a whole still finds its content.
    mv "$scratch/prefix" "$scratch/moved"
    play_level0 "$scratch/moved/bin/surgeon"
    ;;
deb)
    (cd "$scratch" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >/dev/null)
    debs=("$scratch"/package/surgeon_*.deb)
    [ -f "${debs[0]}" ] || fail "cpack made no surgeon_*.deb"
    deb=${debs[0]}
    depends=$(dpkg-deb -f "$deb" Depends)
    [ -n "$depends" ] || fail "the package declares no Depends"
    dpkg-deb -x "$deb" "$scratch/root"
    check_layout "$scratch/root/usr"
    # Every library the program loads comes from a package Depends names.
    names=" $(echo "$depends" | sed -E 's/\([^)]*\)//g; s/[,|]/ /g') "
    libraries=0
    while read -r library path; do
        owner=$(dpkg -S "$path" 2>/dev/null | head -n1 | cut -d: -f1) || true
        if [ -z "$owner" ]; then
            # The file may be reached through a link dpkg does not own (/lib against /usr/lib).
            owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n1 | cut -d: -f1) || true
        fi
        [ -n "$owner" ] || fail "$library ($path) belongs to no installed package"
        [[ "$names" == *" $owner "* ]] || fail "Depends names no package for $library ($owner): $depends"
        libraries=$((libraries + 1))
    done < <(objdump -p "$scratch/root/usr/bin/surgeon" | awk '/NEEDED/ {print $2}' | while read -r lib; do
        ldd "$scratch/root/usr/bin/surgeon" | awk -v l="$lib" '$1 == l {print l, $3}'
    done)
    [ "$libraries" -gt 0 ] || fail "no shared library of the program was found to check"
    play_level0 "$scratch/root/usr/bin/surgeon"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "ok: $mode"
