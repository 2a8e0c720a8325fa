# Sourced by the benchmarks. enter_work_folder TSL makes a fresh folder,
# $work, removed when the benchmark ends, goes into it and writes there a
# tslrc whose search folder is the checkout of the tsl given (the folder
# above its own), where kepl_prims lies.
enter_work_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work" || exit 1
  echo "search_path = $(cd "$(dirname "$1")/.." && pwd)" > tslrc
}
