#!/usr/bin/env bash
# farm_commands_test.sh BUILD_DIR DOC WORK_DIR
# Runs the farm commands of DOC (docs/farm.md) as they are written: GNU
# parallel on this machine, then across "machines" with --sshlogin against an
# sshd this test starts on a loopback port with throwaway keys, then the
# preview drawn from the farm's cache; every file of each shared folder is
# compared (cmp) with a full run's. Only the shared folder's path
# (/studio/shot12) is this test's own.
set -euo pipefail
build=$(cd "$1" && pwd) doc=$2 work=$3
fail() { echo "farm test: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work"
export PATH="$build:$PATH"
command -v parallel >/dev/null || fail "GNU parallel is not installed (scripts/setup.sh installs it)"

# The documented commands: the lines of the doc's sh blocks that run parallel
# or the preview, with their continuation lines.
commands=$(awk '/^```sh$/{inside=1; next} /^```$/{inside=0} inside' "$doc" |
  awk '/parallel|plix-sandbox preview/{take=1} take{print} take && !/\\$/{take=0; print "%%"}')
local_run=$(awk 'BEGIN{RS="%%\n"} /parallel -j 4/{print; exit}' <<<"$commands")
ssh_run=$(awk 'BEGIN{RS="%%\n"} /--sshlogin/{print; exit}' <<<"$commands")
preview_run=$(awk 'BEGIN{RS="%%\n"} /plix-sandbox preview/{print; exit}' <<<"$commands")
[[ -n "$local_run" && -n "$ssh_run" && -n "$preview_run" ]] || fail "$doc has no parallel -j 4, --sshlogin or preview command"

cp "$(dirname "$doc")/../examples/default.scene" "$work/scene.scene"  # frames 0 to 149, as the commands slice
(cd "$work" && plix-sandbox play scene.scene --out full --cache ply --no-progress >/dev/null)

same_as_full() { # FOLDER
  local folder=$1 n=0
  while IFS= read -r -d '' file; do
    cmp -s "$file" "$work/full/${file#"$folder"/}" || fail "$file differs from the full run's"
    n=$((n + 1))
  done < <(find "$folder/cache" -type f -print0)
  [[ $n -eq $(find "$work/full/cache" -type f | wc -l) ]] || fail "$folder/cache holds $n files, the full run's $(find "$work/full/cache" -type f | wc -l)"
  cmp -s "$folder/scene.scene" "$work/full/scene.scene" || fail "$folder/scene.scene differs from the full run's"
  echo "farm test: $folder: $n cache files, each the full run's byte for byte"
}

# On one machine, as written.
(cd "$work" && bash -c "$local_run" >/dev/null) || fail "the documented parallel -j 4 command failed"
same_as_full "$work/farm"
(cd "$work" && bash -c "$preview_run" >/dev/null) || fail "the documented preview command failed"
for picture in preview.png preview.gif; do
  cmp -s "$work/farm/$picture" "$work/full/$picture" || fail "farm/$picture differs from the full run's"
done
echo "farm test: plix-sandbox preview farm draws the full run's preview.png and preview.gif"

# Across machines: render1 and render2 are this machine through an sshd of
# the test's own, which gives its sessions a PATH with plix-sandbox on it.
ssh_dir="$work/ssh"
mkdir -p "$ssh_dir" "$work/shared"
cp "$work/scene.scene" "$work/shared/"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/client_key"
cp "$ssh_dir/client_key.pub" "$ssh_dir/authorized_keys"
chmod 600 "$ssh_dir/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$ssh_dir/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $ssh_dir/host_key
AuthorizedKeysFile $ssh_dir/authorized_keys
PidFile $ssh_dir/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
SetEnv PATH=$build:/usr/local/bin:/usr/bin:/bin
CONFIG
cat >"$ssh_dir/ssh_config" <<CONFIG
Host render1 render2
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $ssh_dir/client_key
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
  BatchMode yes
CONFIG
[[ $(id -u) -eq 0 ]] && mkdir -p /run/sshd
/usr/sbin/sshd -f "$ssh_dir/sshd_config" -E "$ssh_dir/sshd.log" || fail "sshd did not start: $(cat "$ssh_dir/sshd.log")"
trap 'kill "$(cat "$ssh_dir/sshd.pid" 2>/dev/null)" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -s "$ssh_dir/sshd.pid" ]] && break; sleep 0.1; done
ssh -F "$ssh_dir/ssh_config" render1 true || fail "cannot reach render1 through the test's sshd: $(tail -5 "$ssh_dir/sshd.log")"

shared_run=${ssh_run//\/studio\/shot12/$work/shared}
(cd "$work" && PARALLEL_SSH="ssh -F $ssh_dir/ssh_config" bash -c "$shared_run" >/dev/null) ||
  fail "the documented --sshlogin command failed: $(tail -5 "$ssh_dir/sshd.log")"
same_as_full "$work/shared/farm"
sessions=$(grep -c "Accepted publickey" "$ssh_dir/sshd.log" || true)
[[ $sessions -ge 2 ]] || fail "only $sessions ssh sessions: the slices did not go through render1 and render2"
echo "farm test: --sshlogin 8/render1,8/render2,: through sshd on 127.0.0.1:$port ($sessions sessions)"
