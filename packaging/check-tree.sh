# Checks shared by check-install.sh and scripts/check-package.sh: an installed
# tree of the clocks, under ROOT (the throw-away DESTDIR) and PREFIX.
# Source this file; call check_tree ROOT PREFIX BUILD_DIR. Failures are counted
# in $failures and described on standard error.

failures=0

fail()
{
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The installed names of the programs the build dir was configured to build.
expected_programs()
{
    local cache=$1/CMakeCache.txt
    grep -q '^CLOCK_BUILD_DOS:BOOL=ON' "$cache" && echo clock-dos
    grep -q '^CLOCK_BUILD_WIN:BOOL=ON' "$cache" && echo clock-win
    return 0
}

# The value of KEY in a desktop entry's [Desktop Entry] group.
desktop_value()
{
    sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1" | head -n 1
}

# The program an Exec line starts, past `env` and its VAR=value words.
exec_program()
{
    local word
    for word in $1; do
        [[ $word == env || $word == *=* ]] && continue
        echo "$word"
        return
    done
}

check_program()
{
    local root=$1 prefix=$2 build=$3 name=$4
    local program=$root$prefix/bin/$name
    [[ -x $program ]] || { fail "$prefix/bin/$name is missing or not executable"; return; }
    file -b "$program" | grep -q '^ELF' || fail "$prefix/bin/$name is not an ELF program"
    if readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -q -F "$build"; then
        fail "$prefix/bin/$name keeps a search path into the build tree"
    fi
}

check_man_page()
{
    local root=$1 prefix=$2 name=$3
    local page=$root$prefix/share/man/man1/$name.1.gz
    [[ -f $page ]] || { fail "$prefix/share/man/man1/$name.1.gz is missing"; return; }
    gzip -t "$page" || { fail "$name.1.gz is not a valid gzip file"; return; }
    lexgrog "$page" | grep -q -- "\"$name - " || fail "$name.1.gz: whatis cannot read its NAME section"
}

check_icon()
{
    local root=$1 prefix=$2 icon=$3
    local theme=$root$prefix/share/icons/hicolor
    [[ -f $theme/scalable/apps/$icon.svg ]] || fail "icon $icon: scalable/apps/$icon.svg is missing"
    local size png
    for size in 32 48 64 128 256; do
        png=$theme/${size}x${size}/apps/$icon.png
        if [[ ! -f $png ]]; then
            fail "icon $icon: ${size}x${size}/apps/$icon.png is missing"
        elif ! file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA"; then
            fail "icon $icon: ${size}x${size}/apps/$icon.png is $(file -b "$png")"
        fi
    done
}

check_desktop_entry()
{
    local root=$1 prefix=$2 name=$3
    local entry=$root$prefix/share/applications/$name.desktop
    [[ -f $entry ]] || { fail "$prefix/share/applications/$name.desktop is missing"; return; }
    if ! command -v desktop-file-validate >/dev/null; then
        fail "desktop-file-validate is missing: $name.desktop cannot be checked (desktop-file-utils)"
    else
        desktop-file-validate "$entry" || fail "$name.desktop does not validate"
    fi
    local program
    program=$(exec_program "$(desktop_value "$entry" Exec)")
    [[ $program == "$name" ]] || fail "$name.desktop starts \"$program\", not $name"
    [[ -x $root$prefix/bin/$program ]] || fail "$name.desktop starts $program, which is not installed"
    local icon
    icon=$(desktop_value "$entry" Icon)
    if [[ -z $icon ]]; then
        fail "$name.desktop names no icon"
    else
        check_icon "$root" "$prefix" "$icon"
    fi
}

check_tree()
{
    local root=$1 prefix=$2 build=$3
    local programs
    mapfile -t programs < <(expected_programs "$build")
    [[ ${#programs[@]} -gt 0 ]] || fail "the build dir $build builds neither clock"
    local name
    for name in "${programs[@]}"; do
        check_program "$root" "$prefix" "$build" "$name"
        check_man_page "$root" "$prefix" "$name"
        check_desktop_entry "$root" "$prefix" "$name"
    done
    [[ -f $root$prefix/share/doc/clock/copyright ]] || fail "$prefix/share/doc/clock/copyright is missing"

    # Every file belongs under the prefix: an absolute destination would
    # ignore PREFIX and escape DESTDIR's tree on a real install.
    local strays
    strays=$(cd "$root" && find . -mindepth 1 \( -type f -o -type l \) ! -path ".$prefix/*")
    [[ -z $strays ]] || fail "files outside $prefix: $strays"
}
