#!/usr/bin/env bash
# The manual pages agree with what they document:
#   - each page formats without a warning from man and has Debian's sections
#     in their usual order;
#   - vgacap(1): every option that `vgacap --help` lists has an entry in
#     OPTIONS and a place in SYNOPSIS, and the page lists no option that
#     --help does not; its EXIT STATUS entries are the statuses --help
#     gives; its ENVIRONMENT entries are the variables vgacap's code reads;
#   - wavemesh(6) and bobtrail(6): ENVIRONMENT has an entry for every
#     variable the programs' code reads and every VGADEMOS_ variable the
#     README names where it tells how they run, and no entry for a variable neither knows; EXIT STATUS
#     has exactly the statuses of the README's table;
#   - `vgacap --version` prints the project's version.
# Each difference is reported with what is missing where.
#
# Usage: manual_pages_test.sh SOURCE_DIR PAGES_DIR VGACAP PROJECT_VERSION
#   PAGES_DIR holds the configured pages (wavemesh.6, bobtrail.6, vgacap.1).
set -u
src=$1 pages=$2 vgacap=$3 version=$4
. "$(dirname "$0")/../support/program_test.sh"

# The page's source in the repository, for messages.
source_of() { echo "packaging/man/$(basename "$1").in"; }

# items PAGE SECTION: the tag of every .TP entry in that section, one word a
# line (".BR \-h \", \" \-\-help" gives -h and --help), in the page's order.
items() {
  awk -v want="$2" '
    /^\.SH / { section = substr($0, 5); gsub(/"/, "", section); next }
    section == want && /^\.TP/ { take = 1; next }
    take { print; take = 0 }
  ' "$1" | sed -E 's/^\.[A-Z]+ //; s/\\f[BIRP]//g; s/\\-/-/g; s/"//g; s/,/ /g' | tr -s ' ' '\n' | sed '/^$/d'
}

# section_text PAGE SECTION: the section's source with escapes of minus signs
# undone.
section_text() {
  awk -v want="$2" '/^\.SH / { section = substr($0, 5); gsub(/"/, "", section); next } section == want' "$1" |
    sed 's/\\-/-/g'
}

# differ WHAT THEIRS_NAME THEIRS_FILE OURS_NAME OURS_FILE: a failure for each
# word in one sorted list and not the other.
differ() {
  local what=$1 theirs_name=$2 theirs=$3 ours_name=$4 ours=$5
  sort -u "$theirs" -o "$theirs"
  sort -u "$ours" -o "$ours"
  local word
  for word in $(comm -23 "$theirs" "$ours"); do fail "$theirs_name has $what $word, missing from $ours_name"; done
  for word in $(comm -13 "$theirs" "$ours"); do fail "$ours_name has $what $word, which $theirs_name does not have"; done
}

# Long options (--gif) and short ones standing alone (-h) in a text.
options_in() { grep -oE -- '(^|[^[:alnum:]-])--?[a-z][a-z0-9-]*' | sed -E 's/^[^-]+//' | sort -u; }

# --- every page: formats cleanly, Debian's sections in order ----------------
expected_sections='NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT EXIT STATUS FILES EXAMPLES SEE ALSO'
for page in "$pages/wavemesh.6" "$pages/bobtrail.6" "$pages/vgacap.1"; do
  LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >"$work/rendered" 2>"$work/warnings" ||
    fail "$(source_of "$page"): man could not format it"
  if [ -s "$work/warnings" ]; then
    fail "$(source_of "$page"): man warns: $(head -3 "$work/warnings" | tr "\n" " ")"
  fi
done
for page in "$pages/wavemesh.6" "$pages/bobtrail.6" "$pages/vgacap.1"; do
  sections=$(grep -E '^\.SH ' "$page" | sed -E 's/^\.SH //; s/"//g' | tr '\n' ' ' | sed 's/ $//')
  [ "$sections" = "$expected_sections" ] ||
    fail "$(source_of "$page"): sections are '$sections', expected '$expected_sections'"
done

# --- vgacap(1) against vgacap --help ----------------------------------------
page=$pages/vgacap.1
name=$(source_of "$page")
if ! "$vgacap" --help >"$work/help" 2>&1; then
  fail "vgacap --help failed"
fi

options_in <"$work/help" >"$work/help_options"
items "$page" OPTIONS | grep -E '^-' >"$work/page_options"
differ option "vgacap --help" "$work/help_options" "the OPTIONS of $name" "$work/page_options"

awk 'NR == 1, /^$/' "$work/help" | options_in >"$work/help_synopsis"
section_text "$page" SYNOPSIS | sed -E 's/^\.[A-Z]+ //; s/"//g' | options_in >"$work/page_synopsis"
differ option "the usage lines of vgacap --help" "$work/help_synopsis" "the SYNOPSIS of $name" "$work/page_synopsis"

# The statuses are the numbers of the paragraph that starts "Exit status:".
awk '/^Exit status:/ { on = 1 } on && /^$/ { on = 0 } on' "$work/help" | sed 's/^Exit status://' |
  grep -oE '\b[0-9]+\b' >"$work/help_statuses"
[ -s "$work/help_statuses" ] || fail "vgacap --help has no 'Exit status:' paragraph to compare with"
items "$page" "EXIT STATUS" >"$work/page_statuses"
differ "exit status" "vgacap --help" "$work/help_statuses" "the EXIT STATUS of $name" "$work/page_statuses"

# Variables read by vgacap's own code.
grep -rhoE 'getenv\("[A-Z_][A-Z0-9_]*"\)|"VGADEMOS_[A-Z0-9_]+"' "$src/tools/vgacap" | grep -oE '[A-Z_][A-Z0-9_]+' >"$work/code_vars"
items "$page" ENVIRONMENT >"$work/page_vars"
differ "environment variable" "vgacap's code (tools/vgacap)" "$work/code_vars" "the ENVIRONMENT of $name" "$work/page_vars"

printf 'vgacap %s\n' "$version" >"$work/version_expected"
"$vgacap" --version >"$work/version" 2>&1
cmp -s "$work/version_expected" "$work/version" ||
  fail "vgacap --version prints '$(head -1 "$work/version")', expected 'vgacap $version' (the project's version)"

# --- wavemesh(6) and bobtrail(6) against the code and the README ------------
readme=$src/README.md
# The programs' code: everything but the tests, the capture tool and the
# benchmarks and fuzz targets, which a demo never runs.
code_dirs=()
for dir in platform wavemesh bobtrail; do code_dirs+=("$src/$dir"); done
grep -rhoE 'getenv\("[A-Z_][A-Z0-9_]*"\)|"VGADEMOS_[A-Z0-9_]+"' "${code_dirs[@]}" | grep -oE '[A-Z_][A-Z0-9_]+' |
  grep -v '^getenv$' | sort -u >"$work/demo_code_vars"
# The README tells what the programs do when run under "## Where the picture
# goes"; elsewhere it also names build options of the same prefix.
awk '/^## Where the picture goes/ { on = 1; next } on && /^## / { on = 0 } on' "$readme" >"$work/readme_running"
[ -s "$work/readme_running" ] || fail "README.md has no section '## Where the picture goes' to compare with"
grep -oE '\bVGADEMOS_[A-Z0-9_]+' "$work/readme_running" | sort -u >"$work/readme_vars"
cat "$work/demo_code_vars" "$work/readme_vars" | sort -u >"$work/demo_vars"
# The README's words, for variables it names that the code does not read
# itself (DISPLAY, TERM: read by the libraries).
grep -oE '\b[A-Z_][A-Z0-9_]+\b' "$readme" | sort -u >"$work/readme_words"

# The statuses of the table under "### Exit statuses", up to the next heading.
awk '/^### Exit statuses/ { on = 1; next } on && /^#/ { on = 0 } on' "$readme" |
  grep -oE '^\| *[0-9]+ *\|' | grep -oE '[0-9]+' >"$work/readme_statuses"
[ -s "$work/readme_statuses" ] || fail "README.md has no table of exit statuses under '### Exit statuses'"

for program in wavemesh bobtrail; do
  page=$pages/$program.6
  name=$(source_of "$page")
  items "$page" ENVIRONMENT | sort -u >"$work/page_vars"
  for var in $(comm -23 "$work/demo_vars" "$work/page_vars"); do
    if grep -qx "$var" "$work/readme_vars"; then
      fail "README.md (Where the picture goes) names $var, missing from the ENVIRONMENT of $name"
    else
      fail "the programs' code reads $var, missing from the ENVIRONMENT of $name"
    fi
  done
  for var in $(comm -13 "$work/demo_vars" "$work/page_vars"); do
    grep -qx "$var" "$work/readme_words" ||
      fail "the ENVIRONMENT of $name has $var, which neither the programs' code reads nor README.md names"
  done

  cp "$work/readme_statuses" "$work/readme_statuses_copy"
  items "$page" "EXIT STATUS" >"$work/page_statuses"
  differ "exit status" "README.md's table of exit statuses" "$work/readme_statuses_copy" \
    "the EXIT STATUS of $name" "$work/page_statuses"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures difference(s) between the manual pages and what they document"
  exit 1
fi
echo "the manual pages agree with vgacap --help, the programs' code and README.md"
