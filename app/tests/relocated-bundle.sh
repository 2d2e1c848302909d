#!/usr/bin/env bash
# A copied bundle starts on its own: copies the staged Zq.app and Updater.app to a fresh folder,
# puts the build and source trees out of reach, and runs "--version" from the copies.
# Usage: relocated-bundle.sh <Zq.app> <Updater.app> <build tree> <source tree> <version>
set -euo pipefail
zq_bundle="$1"; updater_bundle="$2"; build="$3"; source="$4"; version="$5"

copy="$(mktemp -d "${TMPDIR:-/tmp}/zqbundle-XXXXXX")"
trap 'rm -rf "$copy"' EXIT
cp -a "$zq_bundle" "$copy/Zq.app"
cp -a "$updater_bundle" "$copy/Updater.app"
zq="$copy/Zq.app/Contents/Linux/Zq"
updater="$copy/Updater.app/Contents/Linux/Updater"

# Every run path of every executable and library in the copies stays relative to it.
while IFS= read -r -d '' file; do
  if readelf -h "$file" >/dev/null 2>&1; then
    paths="$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')"
    IFS=: read -r -a entries <<<"$paths"
    for entry in "${entries[@]}"; do
      case "$entry" in
        '$ORIGIN'*) ;;
        *) echo "FAIL: $file has the run path $entry, which leaves its bundle" >&2; exit 1 ;;
      esac
    done
  fi
done < <(find "$copy" -type f -print0)

# Outside the trees: in a private mount namespace where both are hidden under empty folders when
# the system allows one; otherwise the loader must take no file from them.
run() {
  if unshare --user --map-root-user --mount true 2>/dev/null; then
    unshare --user --map-root-user --mount sh -c \
      'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' sh "$build" "$source" "$@"
  else
    LD_DEBUG=files LD_DEBUG_OUTPUT="$copy/loader" "$@"
    if grep -h -F -e "$build/" -e "$source/" "$copy"/loader.* >&2; then
      echo "FAIL: $1 loaded a file from the build or source tree" >&2
      return 1
    fi
  fi
}

out="$(run "$zq" --version)"
[ "$out" = "Zq $version" ] || { echo "FAIL: Zq --version printed '$out'" >&2; exit 1; }
out="$(run "$updater" --version)"
[ "$out" = "Updater $version" ] || { echo "FAIL: Updater --version printed '$out'" >&2; exit 1; }
echo "the copied bundles start: $copy"
