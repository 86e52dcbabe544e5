#!/usr/bin/env bash
# The Korean man pages (docs/man/ko/*.1) are made from the programs' own
# --help and --version by help2man, with the sections of docs/man/ko/*.h2m;
# the English pages beside them (docs/man/en/*.1) are written by hand.
#
#   scripts/man-pages.sh BUILD_DIR           writes the Korean pages anew
#   scripts/man-pages.sh BUILD_DIR --check   fails when a Korean page is not
#       what --help makes of it now, or a page names other options than
#       --help does or has another number of usage lines than the other
# Exit status 77: help2man is missing (the check is skipped).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
check=${2:-}
command -v help2man > /dev/null || { echo "man-pages: help2man is not installed" >&2; exit 77; }

# The date on every page is the one of the newest release, so that the
# pages come out the same on every machine.
released=$(sed -n 's/^ -- .*>  //p' "$root/packaging/changelog" | head -n 1)
export SOURCE_DATE_EPOCH=$(date -d "$released" +%s)
version=$(sed -n 's/^vorneka (\([^)]*\)).*/\1/p' "$root/packaging/changelog" | head -n 1)

program_path() {
  case $1 in
    vorneka) echo "$build/vorneka" ;;
    *) echo "$build/tools/${1#vorneka-}/$1" ;;
  esac
}

# help2man knows a usage only by its English words and a tagged paragraph
# only when it is indented: a stand-in for the program hands it the Korean
# help in that shape ("사용법:" and the usage lines under it as "Usage:" and
# "or:", a command word at the margin indented like an option), so that
# every usage line is a line of its own in the synopsis.
help_for_help2man() {  # PROGRAM ARGS...
  "$(program_path "$1")" "${@:2}" | awk '
    usage && /^ +[^ -]/ { sub(/^ +/, ""); print (said++ ? "   or: " : "Usage: ") $0; next }
    { usage = 0 }
    /^사용법:/ { usage = 1; sub(/^사용법: */, ""); if ($0 != "") print (said++ ? "   or: " : "Usage: ") $0; next }
    /^[A-Za-z][^ ]*  +[^ ]/ { tagged = 1; print "  " $0; next }
    tagged && /^ +[^ ]/ { print "  " $0; next }
    { tagged = 0; print }'
}
if [ "$check" = --help-for-help2man ]; then
  help_for_help2man "${@:3}"
  exit
fi

# help2man's section titles and manual name in Korean; Korean text is set
# flush left, since stretching its few spaces leaves wide holes.
korean_page() {  # PROGRAM
  local standin status=0
  standin=$(mktemp -d)
  printf '#!/usr/bin/env bash\nexec "%s" "%s" --help-for-help2man "%s" "$@"\n' \
    "$root/scripts/man-pages.sh" "$build" "$1" > "$standin/$1"
  chmod +x "$standin/$1"
  help2man --locale=C.UTF-8 --no-info --no-discard-stderr --source="Vorneka $version" \
    --include="$root/docs/man/ko/$1.h2m" "$standin/$1" |
    sed -e 's/^\.TH \(.*\) "User Commands"$/.TH \1 "사용자 명령"\n.ad l/' \
        -e 's/^\.SH NAME$/.SH 이름/' -e 's/^\.SH SYNOPSIS$/.SH 사용법/' \
        -e 's/^\.SH DESCRIPTION$/.SH 설명/' -e 's/^\.SH OPTIONS$/.SH 옵션/' \
        -e 's/^\.SH FILES$/.SH 파일/' -e 's/^\.SH "SEE ALSO"$/.SH "참고"/' \
        -e 's/^\.SH "EXIT STATUS"$/.SH "종료 상태"/' || status=$?
  rm -rf "$standin"
  return $status
}

# The options a --help lists, one a line: "-o", "--output".
help_options() {  # PROGRAM
  "$(program_path "$1")" --help | grep -E '^ +-' | grep -oE '(^| )--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ' | sort -u
}
# The options a page describes: the labels of its .TP items.
page_options() {  # PAGE
  awk 'label { print; label = 0 } /^\.TP/ { label = 1 }' "$1" | grep -F '\-' |
    sed 's/\\-/-/g; s/\\f[BRI]//g' | grep -oE '(^| )--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ' | sort -u
}
# The usage lines of a page's synopsis, one a line, as many as the program has.
synopsis_count() {  # PAGE PROGRAM
  awk -v b=".B $2" '/^\.SH/ { s = ($0 ~ /SYNOPSIS|사용법/) } s && $0 == b { n++ } END { print n + 0 }' "$1"
}

status=0
for program in vorneka vorneka-record vorneka-sim vorneka-mkmap vorneka-gpx; do
  page="$root/docs/man/ko/$program.1"
  if [ "$check" = --check ]; then
    if ! diff -u "$page" <(korean_page "$program"); then
      echo "man-pages: $page is not what $program --help makes now; run scripts/man-pages.sh $1" >&2
      status=1
    fi
    english="$root/docs/man/en/$program.1"
    for described in "$english" "$page"; do
      if ! diff -u <(help_options "$program") <(page_options "$described") > /dev/null; then
        echo "man-pages: the options of $described differ from $program --help:" >&2
        diff <(help_options "$program") <(page_options "$described") | grep '^[<>]' >&2 || true
        status=1
      fi
    done
    if [ "$(synopsis_count "$page" "$program")" != "$(synopsis_count "$english" "$program")" ]; then
      echo "man-pages: the synopsis of $page has $(synopsis_count "$page" "$program") usage lines," \
        "$english $(synopsis_count "$english" "$program")" >&2
      status=1
    fi
  else
    korean_page "$program" > "$page"
  fi
done
exit $status
