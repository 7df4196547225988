#!/usr/bin/env bash
# Installs the system packages Lumora needs, through apt-get (with sudo when not root) and only
# those that are missing.
set -euo pipefail

# openseespy's Linux wheel links against the system BLAS and LAPACK; the browser test
# draws a written figure in headless Chromium.
debs=(libblas3 liblapack3 chromium)
missing=()
for d in "${debs[@]}"; do dpkg -s "$d" >/dev/null 2>&1 || missing+=("$d"); done

# Right after a machine boots, automatic updates often hold the package lock for a while. A
# try that meets a held lock is tried again until LUMORA_APT_LOCK_WAIT seconds have passed;
# after the first, apt-get itself waits a while for the dpkg lock (DPkg::Lock::Timeout), but
# that setting does not cover the package lists' lock that "apt-get update" takes, hence the loop.
lock_wait=${LUMORA_APT_LOCK_WAIT:-300}
[[ "$lock_wait" =~ ^[0-9]+$ ]] || { echo "LUMORA_APT_LOCK_WAIT must be a number of seconds, not '$lock_wait'" >&2; exit 2; }
apt_get() {
  # The first try does not wait, so the wait is announced before it begins.
  local deadline=$((SECONDS + lock_wait)) waiting="" err holder timeout=0
  while :; do
    if err=$($sudo env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=$timeout "$@" 2>&1 >/dev/null); then
      [ -z "$waiting" ] || echo "the package lock is free again"
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' <<<"$err"; then
      echo "$err" >&2
      echo "apt-get $* failed" >&2
      return 1
    fi
    holder=$(grep -oE 'held by process [0-9]+( \([^)]*\))?' <<<"$err" | head -n1 || true)
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "the package lock${holder:+ (${holder})} was still held after ${lock_wait} s, so ${missing[*]} could not be installed." >&2
      echo "Another package manager is at work (automatic updates, most likely): run this again once it has finished." >&2
      return 1
    fi
    if [ -z "$waiting" ]; then
      echo "waiting for the package lock${holder:+, ${holder},} up to ${lock_wait} s: another package manager is at work"
      waiting=yes
      timeout=10
    fi
    sleep 5
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]} with apt-get"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  apt_get update
  apt_get install -y "${missing[@]}"
fi
