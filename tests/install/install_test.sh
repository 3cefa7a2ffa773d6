#!/usr/bin/env bash
# The installed program: `cmake --install` into a DESTDIR, the installed files checked with
# the desktop's own validators, the installed binary run from another folder under Xvfb, and
# the Debian package checked against the install tree.
#   install_test.sh STEP BUILD STAGE VERSION
# STEP is tree (installs into STAGE/root with the prefix /usr; the others read it), run,
# desktop, metainfo, man, package or clean.
set -euo pipefail
step=$1 build=$2 stage=$3 version=$4
root=$stage/root
prefix=$root/usr
tavro=$prefix/bin/tavro

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
need() {
  for tool in "$@"; do
    command -v "$tool" > /dev/null || fail "$tool is not installed (scripts/tavro deps installs it)"
  done
}
# The width and height of a PNG file, from its header.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$1 is not a PNG file"
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
# Every file under a folder, relative to it, sorted.
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

# What `cmake --install` puts under the prefix, besides the demo title.
expected_files() {
  printf '%s\n' bin/tavro lib/tavro/video/libtavro_ffmpeg.so share/applications/tavro.desktop share/doc/tavro/changelog share/doc/tavro/copyright \
    share/icons/hicolor/48x48/apps/tavro.png share/icons/hicolor/128x128/apps/tavro.png \
    share/icons/hicolor/256x256/apps/tavro.png share/icons/hicolor/scalable/apps/tavro.svg \
    share/man/man6/tavro.6 share/metainfo/tavro.metainfo.xml
  files_under "$build/demo-title" | grep -vx demo.stamp | sed 's|^|share/tavro/demo-title/|'
}

step_tree() {
  rm -rf "$stage"
  mkdir -p "$stage"
  DESTDIR=$root cmake --install "$build" --prefix /usr > "$stage/install.log" || fail "cmake --install: see $stage/install.log"
  [ "$(ls -A "$root")" = usr ] || fail "files installed outside the prefix: $(ls -A "$root")"
  diff <(expected_files | LC_ALL=C sort) <(files_under "$prefix") || fail "the install tree differs (< expected, > installed)"
  diff -r --exclude=demo.stamp "$build/demo-title" "$prefix/share/tavro/demo-title" || fail "the installed demo title differs"
  [ -x "$tavro" ] || fail "$tavro is not executable"
  for size in 48 128 256; do
    [ "$(png_size "$prefix/share/icons/hicolor/${size}x${size}/apps/tavro.png")" = "${size}x${size}" ] ||
      fail "the ${size}x${size} icon has another size"
  done
  [ "$("$tavro" --version)" = "tavro $version" ] || fail "--version prints '$("$tavro" --version)', not tavro $version"
}

# Starts Xvfb on a free display (it picks one itself and tells which), for this shell.
start_xvfb() {
  need Xvfb
  local out=$1/display
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$out" 2> "$1/xvfb.log" &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2> /dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -s "$out" ] && break
    sleep 0.1
  done
  [ -s "$out" ] || fail "Xvfb did not start: $(cat "$1/xvfb.log")"
  display=:$(head -n1 "$out")
}

# Runs the program at $1 in the folder $work/$2 with the script $3 and its trace, on the Xvfb
# display, with an empty settings folder and the further arguments; sets `trace`.
run_title() {
  local program=$1 dir=$work/$2 script=$3
  shift 3
  mkdir -p "$dir/config" "$dir/home"
  printf '%b' "$script" > "$dir/script.txt"
  local status=0
  (cd "$dir" && env -u SDL_VIDEODRIVER DISPLAY="$display" SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$dir/config" \
    HOME="$dir/home" timeout 60 "$program" "$@" --script script.txt --trace trace.txt > out.txt 2>&1) ||
    status=$?
  trace=$dir/trace.txt
  [ "$status" -eq 0 ] || fail "$program exited with $status: $(cat "$dir/out.txt")"
  [ -s "$trace" ] || fail "no trace from $program"
  ! grep '^message ' "$trace" || fail "$program showed a message box"
}
commands() { sed -n 's/^command //p' "$1" | tr '\n' ' ' | sed 's/ $//'; }
# The trace's `disc` line must name the video beside the program.
check_disc() {
  local disc
  disc=$(sed -n 's/^disc //p' "$1" | head -n1)
  [ -n "$disc" ] || fail "no disc line in $1"
  [[ $(realpath -m "$disc") == $(realpath "$2")/* ]] || fail "the video was read from $disc, not from under $2"
}

step_run() {
  need objcopy
  work=$(mktemp -d "$stage/run.XXXXXX")
  start_xvfb "$work"

  # From another folder than the program's or the build's: the opening video ended by M, the
  # index from the main menu, a picture of it saved into the current folder.
  run_title "$tavro" walk 'wait 300\nkey M\nclick 300 350\nshot index.png\nquit\n' --demo
  [ "$(commands "$trace")" = "1 2 3 10 157" ] || fail "commands $(commands "$trace"), not 1 2 3 10 157"
  grep -qx 'key 77' "$trace" || fail "the opening video was not ended by M"
  grep -qx 'text index2.txt' "$trace" || fail "the index's text panel was not loaded"
  [ "$(tail -n1 "$trace")" = exit ] || fail "the trace does not end with exit"
  [ "$(png_size "$work/walk/index.png")" = 640x480 ] || fail "the shot is not 640x480"
  check_disc "$trace" "$prefix"

  # The same installation moved elsewhere, to another depth: the demo title moves with it.
  mkdir -p "$work/moved/opt"
  cp -al "$prefix" "$work/moved/opt/tavro"
  run_title "$work/moved/opt/tavro/bin/tavro" moved 'wait 300\nkey Q\n' --demo
  [ "$(commands "$trace")" = "1 2 157" ] || fail "moved: commands $(commands "$trace"), not 1 2 157"
  grep -qx 'key 81' "$trace" || fail "moved: the opening video was not ended by Q"
  check_disc "$trace" "$work/moved/opt/tavro"

  # The launcher's command as the menu runs it, found on the PATH, with no settings: the demo
  # title (a script and a trace added to see it).
  local -a exec_line
  read -r -a exec_line <<< "$(sed -n 's/^Exec=//p' "$prefix/share/applications/tavro.desktop")"
  local program
  program=$(PATH=$prefix/bin:/usr/bin:/bin command -v "${exec_line[0]}")
  [ "$program" = "$tavro" ] || fail "the launcher's command ${exec_line[0]} is $program, not $tavro"
  run_title "$program" launcher 'wait 300\nkey Q\n' "${exec_line[@]:1}"
  [ "$(commands "$trace")" = "1 2 157" ] || fail "launcher: commands $(commands "$trace"), not 1 2 157"
  check_disc "$trace" "$prefix"
  # With settings that name the user's copy (here a copy of the demo title elsewhere), the
  # same command starts that copy.
  cp -al "$prefix/share/tavro/demo-title" "$work/users-copy"
  mkdir -p "$work/launcher-settings/config/tavro"
  printf '[tavro]\nroot=%s\n' "$work/users-copy" > "$work/launcher-settings/config/tavro/tavro.ini"
  run_title "$program" launcher-settings 'wait 300\nkey Q\n' "${exec_line[@]:1}"
  [ "$(commands "$trace")" = "1 2 157" ] || fail "launcher with settings: commands $(commands "$trace")"
  check_disc "$trace" "$work/users-copy"

  # No folder of the build is written into the program's data.
  objcopy -O binary --only-section=.rodata "$tavro" "$work/rodata"
  ! grep -qF "$build" "$work/rodata" || fail "the program's data names the build folder $build"
  rm -rf "$work"
}

step_desktop() {
  need desktop-file-validate
  local file=$prefix/share/applications/tavro.desktop out
  out=$(desktop-file-validate "$file" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  grep -qx 'Exec=tavro' "$file" || fail "the launcher does not start tavro"
  grep -qx 'Icon=tavro' "$file" || fail "the launcher does not name the tavro icon"
  grep -Eq '^Categories=(.*;)?Game;' "$file" || fail "the launcher is not in the Game category"
}

step_metainfo() {
  need appstreamcli
  local file=$prefix/share/metainfo/tavro.metainfo.xml out
  out=$(appstreamcli validate --no-net "$file" 2>&1) || fail "appstreamcli validate: $out"
  grep -q "<release version=\"$version\"" "$file" || fail "no release $version in $file"
  local launchable
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$file")
  [ -f "$prefix/share/applications/$launchable" ] || fail "the launchable $launchable is not installed"
}

step_man() {
  need groff man
  local page=$prefix/share/man/man6/tavro.6 text=$stage/man.txt
  groff -ww -z -man "$page" 2> "$stage/groff.txt"
  [ ! -s "$stage/groff.txt" ] || fail "groff: $(cat "$stage/groff.txt")"
  LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$page" > "$text" 2> "$stage/man-warnings.txt"
  [ ! -s "$stage/man-warnings.txt" ] || fail "man: $(cat "$stage/man-warnings.txt")"
  grep -q "^\.TH TAVRO 6 .*\"tavro $version\"" "$page" || fail "the page's header does not name version $version"
  # Every option the program itself lists and every one of the command-line contract.
  local opt missing=()
  for opt in $("$tavro" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u) --root --cd --demo --scale --fullscreen \
    --script --trace --save --help --version --check --map --export-web; do
    grep -qF -- "$opt" "$text" || missing+=("$opt")
  done
  # The keys, the script actions, the trace lines, the settings, the sections.
  local word
  for word in Tab Shift+Tab Enter Space Up Down PageUp PageDown Home End F11 F12 Alt+Enter Escape \
    'click X Y' 'press X Y' 'release X Y' 'row K' 'key C' 'wait MS' 'answer OK|Cancel' 'shot FILE' quit \
    'command N' 'background NAME' 'highlight NAME' 'text NAME' 'message TEXT' 'play START END KEYS' 'key CODE' \
    'disc DIR' 'pause, resume' 'shot PATH' \
    velmor.INI finl_ims/ txtfiles/ QMap.txt audio/click.wav intro.avi tavro.ini XDG_CONFIG_HOME \
    root= cd= scale= fullscreen= 'EXIT STATUS' FILES EXAMPLES; do
    grep -qF -- "$word" "$text" || missing+=("$word")
  done
  [ ${#missing[@]} -eq 0 ] || fail "the manual page lacks: ${missing[*]}"
  for status in 0 1 2; do
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$text" | grep -qE "^ +$status( |$)" || fail "exit status $status is not explained"
  done
}

step_package() {
  need cpack dpkg-deb lintian
  local dir=$stage/package arch
  arch=$(dpkg --print-architecture)
  rm -rf "$dir"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$dir" > "$dir.log" 2>&1 || fail "cpack: see $dir.log"
  local deb=$dir/tavro_${version}_${arch}.deb
  [ -f "$deb" ] || fail "no $deb: $(ls "$dir")"

  local field
  for field in Package:tavro Version:$version Architecture:$arch Section:games Priority:optional; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "${field%%:*} is '$(dpkg-deb -f "$deb" "${field%%:*}")'"
  done
  [[ $(dpkg-deb -f "$deb" Maintainer) == *'<'*@*'>' ]] || fail "Maintainer has no address"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in fonts-dejavu-core libsdl2-2.0-0 libsdl2-ttf-2.0-0 libavcodec libavformat libc6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
  done
  # No maintainer scripts: the control part holds only control and md5sums.
  [ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort | tr '\n' ' ')" = "control md5sums " ] ||
    fail "control files: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | tr '\n' ' ')"

  # The package's files are the install tree's, moved where Debian wants them: the program
  # into /usr/games, the manual page and the changelog compressed.
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $3, $6 }' | sed 's| \./usr/| |' | LC_ALL=C sort -k4 > "$dir/listing"
  awk '{ print $4 }' "$dir/listing" > "$dir/packaged"
  files_under "$prefix" | sed -e 's|^bin/tavro$|games/tavro|' -e 's|^share/man/man[0-9]/.*|&.gz|' \
    -e 's|^share/doc/tavro/changelog$|&.gz|' | LC_ALL=C sort > "$dir/installed"
  diff "$dir/installed" "$dir/packaged" || fail "the package's files differ from the install tree (< installed, > packaged)"
  awk '$2 != "root/root" { print "owner: " $0 }
       $4 == "games/tavro" && $1 != "-rwxr-xr-x" { print "mode: " $0 }
       $4 != "games/tavro" && $1 != "-rw-r--r--" { print "mode: " $0 }' "$dir/listing" > "$dir/bad"
  [ ! -s "$dir/bad" ] || fail "$(cat "$dir/bad")"
  # Files taken over as they are keep their size (the demo video among them).
  local path size
  while read -r _ _ size path; do
    case $path in games/* | lib/tavro/video/*.so | *.gz) continue ;; esac  # stripped, compressed
    [ "$(stat -c %s "$prefix/$path")" = "$size" ] || fail "$path: $size bytes packaged, $(stat -c %s "$prefix/$path") installed"
  done < "$dir/listing"

  # The packaged (stripped) program runs, and finds from /usr/games the packaged demo title,
  # complete.
  dpkg-deb -x "$deb" "$dir/unpacked"
  [ "$("$dir/unpacked/usr/games/tavro" --version)" = "tavro $version" ] || fail "the packaged program does not run"
  mkdir -p "$dir/config"
  XDG_CONFIG_HOME=$dir/config "$dir/unpacked/usr/games/tavro" --check --demo > "$dir/check.txt" 2>&1 ||
    fail "--check --demo of the packaged program: $(cat "$dir/check.txt")"
  grep -qF "$dir/unpacked/usr/share/tavro/demo-title" "$dir/check.txt" ||
    fail "the packaged program did not check the packaged demo title: $(cat "$dir/check.txt")"
  zcat "$dir/unpacked/usr/share/man/man6/tavro.6.gz" | groff -ww -z -man 2>&1 | (! grep .) || fail "the packaged manual page"

  lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' > "$dir/lintian.txt" || true
  echo "lintian on $(basename "$deb"):"
  sed 's/^/  /' "$dir/lintian.txt"
  ! grep -q '^E: ' "$dir/lintian.txt" || fail "lintian reports errors"
  rm -rf "$dir" "$dir.log"
}

case $step in
  tree) step_tree ;;
  run) step_run ;;
  desktop) step_desktop ;;
  metainfo) step_metainfo ;;
  man) step_man ;;
  package) step_package ;;
  clean) rm -rf "$stage" ;;
  *) fail "unknown step $step" ;;
esac
echo "install $step: ok"
