#!/usr/bin/env bash
# Checks the include graph against the layer order: every quoted include
# names a folder its own layer may use. Layers depend one way:
#   app -> ui -> workbench -> operations, journals -> driver and model;
#   driver -> channels -> trace -> protocol; model -> protocol;
#   sim and cli sit beside ui and use the layers below it (cli also the
#   workbench); tools (the screenshot program) may use everything.
# An include without a folder stays in its own folder. tests/, bench/ and
# fuzz/ may use everything. Exits 1 and names each include out of order.
#   scripts/check-layers.sh [SOURCE_DIR]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

below_workbench="operations journals driver model channels trace protocol"
below_ui="workbench $below_workbench"
declare -A allowed=(
  [src/protocol]="protocol"
  [src/trace]="trace protocol"
  [src/channels]="channels trace protocol"
  [src/driver]="driver channels trace protocol"
  [src/model]="model protocol"
  [src/operations]="operations driver model channels trace protocol"
  [src/journals]="journals driver model channels trace protocol"
  [src/workbench]="workbench $below_workbench"
  [src/ui]="ui $below_ui"
  [src/app]="app ui $below_ui"
  [sim]="sim $below_workbench"
  [cli]="cli sim $below_ui"
  [tools]="tools ui sim $below_ui"
)

status=0
checked=0
for dir in "${!allowed[@]}"; do
  [ -d "$dir" ] || { echo "check-layers: no folder $dir" >&2; status=1; continue; }
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"${rest#*:}")
    checked=$((checked + 1))
    case $target in
      */*) folder=${target%%/*} ;;
      *) continue ;;
    esac
    case " ${allowed[$dir]} " in
      *" $folder "*) ;;
      *) echo "$file:$line: includes \"$target\"; $dir may use only: ${allowed[$dir]}"
         status=1 ;;
    esac
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" \
             --include='*.h' --include='*.cpp' --include='*.ui')
done
# A check that found nothing to check proves nothing.
[ "$checked" -gt 0 ] || { echo "check-layers: no includes found under $root" >&2; exit 2; }
[ $status = 0 ] && echo "check-layers: $checked includes follow the layer order"
exit $status
