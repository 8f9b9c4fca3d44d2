#!/bin/sh
# Installs the build into a scratch prefix and checks the desktop integration:
# every file in place, entries that the desktop's own validator accepts, the
# programs named by their installed path, and MIME types that tell XML and
# binary property lists apart by content.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in \
    bin/corvane \
    share/applications/com.corvane.Corvane.desktop \
    share/applications/com.corvane.Corvane.Viewer.desktop \
    share/dbus-1/services/com.corvane.Corvane.service \
    share/mime/packages/com.corvane.Corvane.xml \
    share/icons/hicolor/scalable/apps/com.corvane.Corvane.svg \
    share/icons/hicolor/symbolic/apps/com.corvane.Corvane-symbolic.svg \
    share/bash-completion/completions/corvane-plutil \
    share/bash-completion/completions/corvane-convert \
    share/zsh/vendor-completions/_corvane-plutil \
    share/zsh/vendor-completions/_corvane-convert \
    share/fish/vendor_completions.d/corvane-plutil.fish \
    share/fish/vendor_completions.d/corvane-convert.fish \
    share/metainfo/com.corvane.Corvane.metainfo.xml \
    share/man/man1/corvane.1.gz \
    share/man/man1/corvane-convert.1.gz \
    share/man/man1/corvane-plutil.1.gz \
    share/doc/corvane/copyright \
    share/doc/corvane/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "missing $file"
done

# The icon theme's bitmaps, each of its own size (a PNG's width and height are
# the big-endian words at bytes 16 and 20).
for size in 16 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/com.corvane.Corvane.png"
  [ -f "$png" ] || fail "missing the ${size}x${size} icon"
  dimensions=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$dimensions" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dimensions"
done

# Completion: each shell's file is where that shell looks, and bash's answers.
completions="$prefix/share/bash-completion/completions"
complete_words() { # script function words... -> what completing the last word offers
  script=$1 function=$2
  shift 2
  bash -c '. "$1"; function=$2; shift 2; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); $function; echo "${COMPREPLY[*]}"' \
    complete "$script" "$function" "$@"
}
[ "$(complete_words "$completions/corvane-plutil" _corvane_plutil corvane-plutil -convert '')" = "xml1 binary1 json openstep" ] \
  || fail "bash does not complete corvane-plutil's formats"
[ "$(complete_words "$completions/corvane-plutil" _corvane_plutil corvane-plutil -extract key '')" = \
  "xml1 binary1 json openstep raw" ] || fail "bash does not complete corvane-plutil -extract's formats"
[ "$(complete_words "$completions/corvane-plutil" _corvane_plutil corvane-plutil -insert key -di)" = "-dictionary" ] \
  || fail "bash does not complete corvane-plutil's value types"
[ "$(complete_words "$completions/corvane-convert" _corvane_convert corvane-convert --csv)" = "--csv-rows" ] \
  || fail "bash does not complete corvane-convert's options"
[ "$(complete_words "$completions/corvane-convert" _corvane_convert corvane-convert --to '')" = "xml1 binary1 json" ] \
  || fail "bash does not complete corvane-convert's formats"
for script in "$prefix"/share/zsh/vendor-completions/_corvane-*; do
  head -1 "$script" | grep -q "^#compdef $(basename "$script" | cut -c2-)\$" || fail "$script is not a zsh completion"
  if command -v zsh >/dev/null; then zsh -n "$script" || fail "$script does not parse"; fi
done
for script in "$prefix"/share/fish/vendor_completions.d/*.fish; do
  if command -v fish >/dev/null; then fish --no-execute "$script" || fail "$script does not parse"; fi
done

# What software centres read: valid, and naming what is installed.
metainfo="$prefix/share/metainfo/com.corvane.Corvane.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >/dev/null 2>&1 \
  || { appstreamcli validate --no-net "$metainfo" >&2; fail "metainfo does not validate"; }
for program in corvane corvane-plutil corvane-convert; do
  [ -x "$prefix/bin/$program" ] || fail "missing bin/$program"
  grep -q "<binary>$program</binary>" "$metainfo" || fail "metainfo does not provide $program"
done
grep -q '<launchable type="desktop-id">com.corvane.Corvane.desktop</launchable>' "$metainfo" \
  || fail "metainfo does not launch the desktop entry"
grep -Eq '\.invalid|example\.(com|org|net)|localhost' "$metainfo" && fail "metainfo points at a placeholder address"
for control in keyboard pointing; do
  grep -q "<control>$control</control>" "$metainfo" || fail "metainfo does not say it supports the $control"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release notes for $version"
for page in corvane corvane-convert corvane-plutil; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page.1: $warnings"
  # The compressed page is the page as written, whole.
  gzip -dc "$prefix/share/man/man1/$page.1.gz" | cmp -s - "$(dirname "$0")/../../resources/man/$page.1" \
    || fail "man page $page.1.gz does not hold resources/man/$page.1"
done

main="$prefix/share/applications/com.corvane.Corvane.desktop"
viewer="$prefix/share/applications/com.corvane.Corvane.Viewer.desktop"
service="$prefix/share/dbus-1/services/com.corvane.Corvane.service"
desktop-file-validate "$main" "$viewer" | grep -v ': hint:' | grep . && fail "desktop entries do not validate"
grep -qx 'DBusActivatable=true' "$main" || fail "main entry is not D-Bus activatable"
# German and French readers get their own names, comments and search words.
for lang in de fr; do
  for key in Name GenericName Comment Keywords; do
    for entry in "$main" "$viewer"; do
      grep -q "^$key\[$lang\]=." "$entry" || fail "$(basename "$entry") has no $key[$lang]"
    done
  done
  for tag in name summary keyword; do
    grep -q "<$tag xml:lang=\"$lang\">" "$metainfo" || fail "metainfo has no $tag in $lang"
  done
done
grep -qx "Exec=$prefix/bin/corvane %U" "$main" || fail "main entry does not start the installed corvane"
grep -qx 'MimeType=application/x-plist;application/x-bplist;text/csv;text/tab-separated-values;' "$main" \
  || fail "main entry does not open plists and CSV"
grep -qx 'NoDisplay=true' "$viewer" || fail "viewer entry is shown in menus"
# Launchers pass a startup id or activation token only to entries that ask.
for entry in "$main" "$viewer"; do
  grep -qx 'StartupNotify=true' "$entry" || fail "$(basename "$entry") lacks StartupNotify=true"
done
grep -qx "Exec=$prefix/bin/corvane --view %U" "$viewer" || fail "viewer entry does not ask for viewers"
grep -qx 'Name=com.corvane.Corvane' "$service" || fail "service file names another bus name"
grep -qx "Exec=$prefix/bin/corvane" "$service" || fail "service file does not start the installed corvane"

# The MIME package on top of the system's, then ask GIO what sample files are.
mime="$prefix/mime-check"
mkdir -p "$mime/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$prefix/share/mime/packages/com.corvane.Corvane.xml" \
  "$mime/mime/packages/"
update-mime-database "$mime/mime" 2>/dev/null
printf '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0"><dict/></plist>\n' \
  > "$mime/xml.plist"
printf 'bplist00\320\010\000\000\000\000\000\000\001\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\011' \
  > "$mime/binary.plist"
type_of() {
  XDG_DATA_DIRS="$mime" XDG_DATA_HOME="$mime/none" gio info -a standard::content-type "$1" \
    | sed -n 's/.*standard::content-type: //p'
}
[ "$(type_of "$mime/xml.plist")" = application/x-plist ] || fail "XML plist is $(type_of "$mime/xml.plist")"
[ "$(type_of "$mime/binary.plist")" = application/x-bplist ] || fail "binary plist is $(type_of "$mime/binary.plist")"
# A binary property list is a document, never drawn as a program to run.
icons=$(XDG_DATA_DIRS="$mime" XDG_DATA_HOME="$mime/none" gio info -a standard::icon "$mime/binary.plist")
echo "$icons" | grep -q 'x-office-document' || fail "binary plist icon: $icons"
echo "$icons" | grep -q 'executable' && fail "binary plist is drawn as a program: $icons"

# The Debian package holds the same files, and its long description is wrapped
# text (a line starting with two spaces would be shown verbatim).
if [ -f "$build/CPackConfig.cmake" ] && command -v dpkg-deb >/dev/null; then
  packages="$prefix/packages"
  (cd "$build" && cpack -G DEB -B "$packages" >/dev/null) || fail "cpack failed"
  deb=$(ls "$packages"/corvane_*.deb)
  contents=$(dpkg-deb -c "$deb")
  echo "$contents" | grep -q './usr/share/metainfo/com.corvane.Corvane.metainfo.xml$' \
    || fail "the package lacks the metainfo"
  echo "$contents" | grep -q './usr/share/man/man1/corvane-convert.1.gz$' || fail "the package lacks the man pages"
  echo "$contents" | grep -q './usr/share/doc/corvane/copyright$' || fail "the package lacks the copyright file"
  description=$(dpkg-deb -f "$deb" Description)
  echo "$description" | sed 1d | grep -q '^  ' && fail "package description has verbatim lines: $description"
  echo "$description" | sed 1d | grep -q '^ [^ ]' || fail "package description has no long text: $description"
  echo "$description" | awk 'length > 80 { exit 1 }' || fail "package description lines too long"
fi
echo "check_install: all in place"
