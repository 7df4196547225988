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
# try that meets a held lock is tried again until LUMORA_APT_LOCK_WAIT seconds of waiting have
# passed, over all of set-up's apt-get calls; after the first, apt-get itself waits a while for the
# dpkg lock (DPkg::Lock::Timeout), never past the time that is left. That setting does not cover
# the package lists' lock that "apt-get update" takes, hence the loop.
lock_wait=${LUMORA_APT_LOCK_WAIT:-300}
[[ "$lock_wait" =~ ^[0-9]+$ ]] || { echo "LUMORA_APT_LOCK_WAIT must be a number of seconds, not '$lock_wait'" >&2; exit 2; }
# More than 31 years is as good as forever, and keeps the microseconds below within 64 bits.
lock_wait=$(sed 's/^0*\([0-9]\)/\1/' <<<"$lock_wait")
[ "${#lock_wait}" -le 9 ] || lock_wait=999999999
left_us=$((lock_wait * 1000000))
# Microseconds of the wall clock (EPOCHREALTIME's decimal sign follows the locale).
now_us() { local t=${EPOCHREALTIME:-}; if [ -n "$t" ]; then echo $((10#${t//[!0-9]/})); else echo $((SECONDS * 1000000)); fi; }
# The time since $1 (a now_us reading) in microseconds, into spent, and taken off what is left.
charge() { spent=$(($(now_us) - $1)); left_us=$((left_us - spent)); }
apt_get() {
  # The first try does not wait, so the wait is announced before it begins. A try costs time of
  # its own besides apt-get's wait for the dpkg lock ("apt-get update" takes a second to give up
  # on the lists' lock): the pauses leave room for it, so the last try ends by the limit.
  local waiting="" err holder timeout=0 began spent cost=0 before pause
  while :; do
    began=$(now_us)
    if err=$($sudo env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=$timeout "$@" 2>&1 >/dev/null); then
      [ -z "$waiting" ] || echo "the package lock is free again"
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' <<<"$err"; then
      echo "$err" >&2
      echo "apt-get $* failed" >&2
      return 1
    fi
    # A try that met the lock counts as waiting.
    before=$left_us
    charge "$began"
    # (one that gave up before its timeout did not wait for the dpkg lock: all of it was cost)
    cost=$(( spent >= timeout * 1000000 ? spent - timeout * 1000000 : spent ))
    holder=$(grep -oE 'held by process [0-9]+( \([^)]*\))?' <<<"$err" | head -n1 || true)
    if [ "$left_us" -le 0 ] || [ "$left_us" -lt "$cost" ]; then
      local waited=$(( (lock_wait * 1000000 - left_us + 500000) / 1000000 ))
      echo "the package lock${holder:+ (${holder})} was still held after ${waited} s of waiting, so ${missing[*]} could not be installed." >&2
      echo "Another package manager is at work (automatic updates, most likely): run this again once it has finished." >&2
      return 1
    fi
    if [ -z "$waiting" ]; then
      echo "waiting for the package lock${holder:+, ${holder},} up to $(( (before + 999999) / 1000000 )) s: another package manager is at work"
      waiting=yes
    fi
    pause=$(( left_us - cost < 5000000 ? left_us - cost : 5000000 ))
    began=$(now_us)
    sleep "$((pause / 1000000)).$(printf '%06d' $((pause % 1000000)))"
    charge "$began"
    # apt-get's own wait, in whole seconds, within what is left after the try's own cost
    timeout=$(( (left_us - cost) / 1000000 ))
    timeout=$(( timeout > 10 ? 10 : (timeout < 0 ? 0 : timeout) ))
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]} with apt-get"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  apt_get update
  apt_get install -y "${missing[@]}"
fi
