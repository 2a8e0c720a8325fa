# Sourced by the benchmarks. install_needed PACKAGE... installs with
# apt-get the Debian packages named (the peers and tools a benchmark found
# missing; none is a dependency of tsl), or ends the benchmark when that
# fails. No package named: nothing to do.
install_needed() {
  [ $# -gt 0 ] || return 0
  echo "installing the peers and tools: $*"
  apt-get install -y "$@" >/dev/null || { echo "apt-get install failed"; exit 1; }
}
