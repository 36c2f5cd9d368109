# fetch_debian_source PACKAGE WORK [VERSION]: downloads the Debian source package of the same version
# as the installed binary package PACKAGE (or of VERSION) and unpacks it with Debian's patches applied
# into WORK/source; prints the unpacked folder. apt-get uses a private source list (no change to the machine's apt
# configuration) and checks the files against Debian's signed index. Sourced by scripts/fetch-*.sh.
fetch_debian_source() {
  local package=$1 work=$2
  local version source
  version=${3:-$(dpkg-query -W -f='${source:Version}' "$package")}
  source=$(dpkg-query -W -f='${source:Package}' "$package")
  rm -rf "$work"
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/source"
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src http://deb.debian.org/debian $codename main" >"$work/sources.list"
  local abs
  abs=$(cd "$work" && pwd)
  local apt_opts=(-q -o "Dir::Etc::SourceList=$abs/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$abs/lists" -o "Dir::Cache=$abs/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User="$(id -un)")
  echo "Fetching the source of $source $version from Debian" >&2
  apt-get "${apt_opts[@]}" update >/dev/null
  (cd "$work/source" && apt-get "${apt_opts[@]}" source --download-only "$source=$version" >/dev/null)
  (cd "$work/source" && dpkg-source --no-check -x ./*.dsc unpacked >/dev/null)
  echo "$work/source/unpacked"
}

# source_is_current DEST PACKAGE FILE: true when DEST holds FILE taken from the installed version of
# PACKAGE (recorded in DEST/VERSION).
source_is_current() {
  local dest=$1 package=$2 file=$3
  [ -f "$dest/VERSION" ] && [ -f "$dest/$file" ] &&
    [ "$(cat "$dest/VERSION")" = "$(dpkg-query -W -f='${source:Version}' "$package")" ]
}
