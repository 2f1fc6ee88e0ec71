# A computer room in network namespaces, sourced by the network tests and
# the benchmark (bash):
#
#   lab_up KIND COMPUTERS    KIND is smbnetfs, sshfs, rclone or local
#
# makes a server (a network namespace of its own running smbd and sshd over
# a share folder, $lab/srv/share) and COMPUTERS computers c1, c2, ..., each
# a network, a mount and a host-name namespace of its own, linked to the server
# through a bridge, that mounts the share with its own FUSE client at the
# same path, $lab/class: sshfs and rclone (sftp, caching writes) directly,
# smbnetfs at $lab/smb with $lab/class bound to the share's folder in it.
# With KIND local, $lab/class is a folder on this machine's disk in every
# computer (the control). LAB_MOUNTS, one client for each computer (for
# example "sshfs sshfs rclone"), mixes the clients of one server in a room:
# sshfs and rclone, both over sshd. The server is 10.77.0.1 and computer N is
# 10.77.0.(10+N), addresses that live only in these namespaces: nothing is
# routed out of them.
#
#   on N CMD...              runs CMD on computer N
#   stall / unstall          with LAB_RELAY=yes: holds up / lets go on what
#                            computer 1 sends (through a relay to the server)
#   linkcut N / linkback N         drops / lets through computer N's packets (nftables)
#   server_stop KIND / server_start KIND   stops or starts that server
#   cache_lost N             with KIND rclone: computer N's client loses its
#                            cache (killed, its cache gone, mounted again)
#   lab_down                 ends everything lab_up started; lab_up sets a
#                            trap that calls it on exit
#
# A machine that cannot do this (not root, no FUSE, no network namespaces, a
# tool missing) makes lab_up exit 77 with the reason, which CTest reports as
# a skip.

# The blocks of the README's file-server steps: the indented lines after
# the comment <!-- lab:NAME -->, as an administrator would type them.
lab_readme=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/README.md
readme_block() {
    awk -v tag="<!-- lab:$1 -->" '
        $0 == tag { on = 1; next }
        on && /^    / { sub(/^    /, ""); print; seen = 1; next }
        on && seen { exit }
        on && !/^$/ { exit }' "$lab_readme"
}

# The cache options of the README's mount line for KIND (smbnetfs, sshfs),
# comma-separated; none with LAB_CACHE=default, to measure the clients' own.
lab_cacheopts() {
    [ "${LAB_CACHE:-}" != default ] || return 0
    readme_block "$1" | grep -o -- "-o [^ ]*" | sed 's/^-o //' | tr ',' '\n' | grep -E 'cache|timeout' | paste -sd,
}

lab_skip() {
    echo "SKIP: $*"
    exit 77
}

lab_need() {
    [ "$(id -u)" -eq 0 ] || lab_skip "needs root, for network and mount namespaces and FUSE mounts"
    local t
    for t in "$@"; do
        command -v "$t" >/dev/null || lab_skip "needs $t (Debian packages samba, smbnetfs, sshfs, openssh-server, openssh-client, nftables, fuse3, iproute2, socat, strace, procps)"
    done
}

# A process's start time, so that a pid taken again by another process is
# not taken for the one that wrote it.
lab_started() {
    [ -r "/proc/$1/stat" ] || return 0
    sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f20
}

# What a lab killed outright (a test's time-out, kill -9) left behind: its
# servers and computers, found by its folder, whose owner has gone.
lab_sweep() {
    local d owner started id ns p
    for d in /tmp/tovaklab.*; do
        [ -f "$d/owner" ] || continue
        read -r owner started <"$d/owner" || continue
        [ -n "$owner" ] && [ "$(lab_started "$owner")" != "$started" ] || continue
        id=$(basename "$d" | tr -dc 'a-zA-Z0-9' | tail -c 7)
        for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -- "^tl$id-"); do
            for p in $(ip netns pids "$ns" 2>/dev/null); do
                kill -KILL "$p" 2>/dev/null
            done
            ip netns del "$ns" 2>/dev/null
        done
        grep -q " $d/" /proc/mounts || rm -rf --one-file-system "$d"
    done
}

lab_up() {
    lab_kind=$1
    lab_n=$2
    lab_need ip ss unshare nsenter mountpoint nft timeout pgrep
    case $lab_kind in
    smbnetfs) lab_need smbd smbpasswd smbnetfs fusermount3 ;;
    sshfs) lab_need sshd ssh ssh-keygen sshfs fusermount3 ;;
    rclone) lab_need sshd ssh-keygen rclone fusermount3 ;;
    local) ;;
    *) echo "lab_up: unknown kind $lab_kind" >&2; exit 2 ;;
    esac
    if [ "$lab_kind" != local ]; then
        [ -c /dev/fuse ] || lab_skip "needs /dev/fuse (FUSE)"
    fi
    local i
    lab_mounts=()
    read -r -a lab_mounts <<<"${LAB_MOUNTS:-}"
    for i in $(seq "${#lab_mounts[@]}" $((lab_n - 1))); do
        lab_mounts[i]=$lab_kind
    done
    for i in "${lab_mounts[@]}"; do
        case $lab_kind/$i in
        */"$lab_kind" | sshfs/rclone | rclone/sshfs) ;;
        *) echo "lab_up: a $i client cannot reach a $lab_kind server" >&2; exit 2 ;;
        esac
        [ "$i" != sshfs ] || lab_need sshfs
        [ "$i" != rclone ] || lab_need rclone
    done
    lab_sweep
    lab=$(mktemp -d /tmp/tovaklab.XXXXXX)
    chmod 755 "$lab"
    echo "$$ $(lab_started $$)" >"$lab/owner"
    lab_id=$(basename "$lab" | tr -dc 'a-zA-Z0-9' | tail -c 7)
    lab_ns=()
    trap lab_down EXIT
    trap 'exit 130' INT TERM
    ip netns add "tl$lab_id-srv" 2>"$lab/ip.err" || lab_skip "cannot make a network namespace: $(cat "$lab/ip.err")"
    lab_ns+=("tl$lab_id-srv")
    lab_srv=(ip netns exec "tl$lab_id-srv")
    # ip netns exec needs a mount namespace of its own, which a chroot whose
    # root is no mount point cannot give.
    "${lab_srv[@]}" true 2>"$lab/ip.err" || lab_skip "cannot run a command in a network namespace: $(head -c 300 "$lab/ip.err")"
    "${lab_srv[@]}" ip link set lo up
    "${lab_srv[@]}" ip link add br0 type bridge
    "${lab_srv[@]}" ip addr add 10.77.0.1/24 dev br0
    "${lab_srv[@]}" ip link set br0 up
    mkdir -p "$lab/srv/share" "$lab/class" "$lab/smb"
    for i in $(seq 1 "$lab_n"); do
        local ns=tl$lab_id-c$i
        ip netns add "$ns"
        lab_ns+=("$ns")
        ip link add "v$lab_id$i" netns "tl$lab_id-srv" type veth peer name eth0 netns "$ns"
        "${lab_srv[@]}" ip link set "v$lab_id$i" master br0 up
        ip netns exec "$ns" ip link set lo up
        ip netns exec "$ns" ip addr add "10.77.0.$((10 + i))/24" dev eth0
        ip netns exec "$ns" ip link set eth0 up
        # The computer's mount namespace and host name (pc1, pc2, ...: a
        # room's computers have names of their own, which its clients tell
        # the server) live as long as this sleep does.
        ip netns exec "$ns" unshare --mount --uts --propagation private \
            sh -c "hostname pc$i; echo \$\$ >'$lab/holder$i'; exec sleep infinity" &
        disown
        local w=0
        while [ ! -s "$lab/holder$i" ]; do
            sleep 0.05
            w=$((w + 1))
            [ $w -lt 200 ] || { echo "computer $i did not start" >&2; exit 1; }
        done
        # Each computer's own table, to cut its link.
        on "$i" nft -f - 2>"$lab/nft.err" <<EOF || lab_skip "nftables cannot filter in a network namespace here: $(cat "$lab/nft.err")"
table inet lab {
    set cut { type ipv4_addr; }
    chain out { type filter hook output priority 0; ip daddr @cut drop; }
    chain in { type filter hook input priority 0; ip saddr @cut drop; }
}
EOF
    done
    case $lab_kind in
    smbnetfs) lab_smb_up ;;
    sshfs | rclone) lab_ssh_up ;;
    esac
    # LAB_RELAY=yes: computer 1 reaches the server through a relay in the
    # server's namespace, which stall stops and unstall lets go on: what
    # computer 1 sent meanwhile waits in the relay and lands late.
    if [ "${LAB_RELAY:-}" = yes ] && [ "$lab_kind" != local ]; then
        lab_need socat
        local port=445
        [ "$lab_kind" = smbnetfs ] || port=22
        "${lab_srv[@]}" socat "TCP-LISTEN:4401,bind=10.77.0.1,reuseaddr,fork" "TCP:10.77.0.1:$port" \
            </dev/null >"$lab/relay.out" 2>&1 &
        echo $! >"$lab/relay.pid"
        disown
        lab_listening 4401
        on 1 nft -f - <<EOF
table ip relay {
    chain out { type nat hook output priority -100; ip daddr 10.77.0.1 tcp dport $port dnat to 10.77.0.1:4401; }
}
EOF
    fi
    # The README's cache options on every mount.
    LAB_SMBOPTS=$(lab_cacheopts smbnetfs)
    LAB_SSHOPTS=$(lab_cacheopts sshfs)
    LAB_RCLONEOPTS=()
    [ "${LAB_CACHE:-}" = default ] || read -r -a LAB_RCLONEOPTS <<<"$(readme_block rclone | grep -o -- '--[a-z-]*\(cache-time\|timeout\|write-back\) [^ ]*' | paste -sd' ')"
    [ "${LAB_NOMOUNT:-}" = yes ] && return 0
    for i in $(seq 1 "$lab_n"); do
        lab_mount "$i"
    done
}

# The relay and each of its connections' processes.
lab_relays() {
    local r
    r=$(cat "$lab/relay.pid")
    echo "$r"
    pgrep -P "$r"
}
stall() { kill -STOP $(lab_relays); }
unstall() { kill -CONT $(lab_relays); }

# Runs a command on computer N (its network and mount namespaces).
on() {
    local n=$1
    shift
    nsenter -t "$(cat "$lab/holder$n")" -m -n -u -- "$@"
}

linkcut() { on "$1" nft add element inet lab cut '{ 10.77.0.1 }'; }
linkback() { on "$1" nft delete element inet lab cut '{ 10.77.0.1 }'; }

lab_smb_up() {
    local s=$lab/samba
    mkdir -p "$s/private" "$s/lock" "$s/state" "$s/cache" "$s/pid" "$s/ncalrpc" "$s/log"
    cat >"$s/smb.conf" <<EOF
[global]
   workgroup = TOVAKLAB
   netbios name = LABSERVER
   server role = standalone server
   interfaces = br0
   bind interfaces only = yes
   smb ports = 445
   disable netbios = yes
   private dir = $s/private
   lock directory = $s/lock
   state directory = $s/state
   cache directory = $s/cache
   pid directory = $s/pid
   ncalrpc dir = $s/ncalrpc
   binddns dir = $s/private
   log file = $s/log/%m.log
   passdb backend = tdbsam
   load printers = no
   printcap name = /dev/null
   disable spoolss = yes
   server min protocol = SMB2
[share]
   path = $lab/srv/share
   read only = no
   force user = root
EOF
    printf 'lab\nlab\n' | smbpasswd -c "$s/smb.conf" -s -a root >"$s/smbpasswd.out" 2>&1 ||
        { cat "$s/smbpasswd.out" >&2; exit 1; }
    server_start smbnetfs
    # libsmbclient and smbnetfs read their settings from ~/.smb of the
    # account that mounts: one for every computer.
    local i
    for i in $(seq 1 "$lab_n"); do
        local h=$lab/home$i
        mkdir -p "$h/.smb"
        cat >"$h/.smb/smb.conf" <<EOF
[global]
   workgroup = TOVAKLAB
   client min protocol = SMB2
   disable netbios = yes
   lock directory = $h/.smb
   state directory = $h/.smb
   cache directory = $h/.smb
   private dir = $h/.smb
EOF
        cat >"$h/.smb/smbnetfs.conf" <<EOF
smb_query_browsers "false"
show_hidden_hosts "true"
use_libsecret "false"
host 10.77.0.1 visible=true
auth "root" "lab"
EOF
        [ "${LAB_CACHE:-}" = default ] || readme_block smbnetfs.conf | grep cache >>"$h/.smb/smbnetfs.conf"
        chmod 600 "$h/.smb/smbnetfs.conf"
    done
}

lab_ssh_up() {
    local s=$lab/ssh
    mkdir -p "$s" /run/sshd
    chmod 700 "$s"
    ssh-keygen -q -t ed25519 -N '' -f "$s/host" >/dev/null
    ssh-keygen -q -t ed25519 -N '' -f "$s/client" >/dev/null
    cp "$s/client.pub" "$s/authorized"
    cat >"$s/sshd_config" <<EOF
ListenAddress 10.77.0.1
HostKey $s/host
PidFile $s/sshd.pid
AuthorizedKeysFile $s/authorized
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
EOF
    server_start sshfs
}

# Waits until something listens on the server's port.
lab_listening() {
    local port=$1 w=0
    until "${lab_srv[@]}" ss -Hltn "sport = :$port" | grep -q .; do
        sleep 0.1
        w=$((w + 1))
        [ $w -lt 100 ] || { echo "nothing listens on port $port" >&2; return 1; }
    done
}

server_start() {
    case $1 in
    smbnetfs)
        "${lab_srv[@]}" smbd --foreground --no-process-group -s "$lab/samba/smb.conf" \
            </dev/null >>"$lab/samba/smbd.out" 2>&1 &
        disown
        echo $! >"$lab/smbd.pid"
        lab_listening 445
        ;;
    sshfs)
        "${lab_srv[@]}" /usr/sbin/sshd -D -e -f "$lab/ssh/sshd_config" </dev/null >>"$lab/ssh/sshd.out" 2>&1 &
        disown
        echo $! >"$lab/sshd.pid"
        lab_listening 22
        ;;
    esac
}

# Stops the server and everything it started (smbd's and sshd's children
# serving each computer), all of them processes of the server's namespace.
server_stop() {
    local p
    for p in $(ip netns pids "tl$lab_id-srv"); do
        kill -KILL "$p" 2>/dev/null
    done
    for p in $(ip netns pids "tl$lab_id-srv"); do
        while kill -0 "$p" 2>/dev/null; do sleep 0.05; done
    done
}

# Mounts the share on computer N, at $lab/class.
lab_mount() {
    local i=$1
    case ${lab_mounts[i - 1]} in
    smbnetfs)
        on "$i" env HOME="$lab/home$i" smbnetfs "$lab/smb" -o "config=$lab/home$i/.smb/smbnetfs.conf" \
            ${LAB_SMBOPTS:+-o "$LAB_SMBOPTS"} \
            >"$lab/smbnetfs$i.out" 2>&1 || lab_mountfailed "$lab/smbnetfs$i.out"
        local w=0
        until on "$i" test -d "$lab/smb/10.77.0.1/share"; do
            sleep 0.2
            w=$((w + 1))
            [ $w -lt 50 ] || { echo "computer $i: the share does not show under smbnetfs" >&2; exit 1; }
        done
        on "$i" mount --bind "$lab/smb/10.77.0.1/share" "$lab/class"
        ;;
    sshfs)
        on "$i" sshfs "root@10.77.0.1:$lab/srv/share" "$lab/class" -o "IdentityFile=$lab/ssh/client" \
            -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR \
            ${LAB_SSHOPTS:+-o "$LAB_SSHOPTS"} \
            >"$lab/sshfs$i.out" 2>&1 || lab_mountfailed "$lab/sshfs$i.out"
        ;;
    rclone)
        # Writes wait in the computer's cache (its own folder) and go to the
        # server afterwards.
        : >"$lab/rclone.conf"
        on "$i" rclone mount ":sftp:$lab/srv/share" "$lab/class" --config "$lab/rclone.conf" \
            --sftp-host 10.77.0.1 --sftp-user root --sftp-key-file "$lab/ssh/client" --sftp-disable-hashcheck \
            --vfs-cache-mode writes --cache-dir "$lab/rclone$i" ${LAB_RCLONEOPTS[@]+"${LAB_RCLONEOPTS[@]}"} \
            --log-file "$lab/rclone$i.out" </dev/null >>"$lab/rclone$i.out" 2>&1 &
        echo $! >"$lab/rclone$i.pid"
        disown
        local w=0
        until on "$i" mountpoint -q "$lab/class"; do
            sleep 0.1
            w=$((w + 1))
            kill -0 "$(cat "$lab/rclone$i.pid")" 2>/dev/null || lab_mountfailed "$lab/rclone$i.out"
            [ $w -lt 200 ] || { echo "computer $i: rclone did not mount in 20 s" >&2; exit 1; }
        done
        ;;
    local)
        on "$i" mount --bind "$lab/srv/share" "$lab/class"
        ;;
    esac
}

# Computer N's rclone loses its cache: killed, its cache folder gone, and
# mounted again, as after the computer was switched off.
cache_lost() {
    local i=$1 p
    p=$(cat "$lab/rclone$i.pid")
    kill -KILL "$p"
    while kill -0 "$p" 2>/dev/null; do sleep 0.05; done
    on "$i" umount -l "$lab/class"
    rm -rf "$lab/rclone$i"
    lab_mount "$i"
}

# A FUSE client that could not mount: a machine without FUSE is a skip,
# anything else a failure.
lab_mountfailed() {
    if grep -qi 'fuse: device not found\|fuse: failed to open /dev/fuse\|fusermount.*not permitted\|mount failed: Operation not permitted' "$1"; then
        lab_skip "FUSE cannot mount here: $(head -c 300 "$1")"
    fi
    cat "$1" >&2
    exit 1
}

lab_down() {
    trap - EXIT
    [ -n "${lab:-}" ] && [ -d "$lab" ] || return 0
    local i p ns
    : >"$lab/stop"
    for i in $(seq 1 "${lab_n:-0}"); do
        [ -s "$lab/holder$i" ] || continue
        # Unmounting first lets every FUSE client end by itself.
        on "$i" umount -l "$lab/class" 2>/dev/null
        on "$i" fusermount3 -u -z "$lab/smb" 2>/dev/null
    done
    for ns in "${lab_ns[@]}"; do
        for p in $(ip netns pids "$ns" 2>/dev/null); do
            kill -KILL "$p" 2>/dev/null
        done
    done
    for ns in "${lab_ns[@]}"; do
        for p in $(ip netns pids "$ns" 2>/dev/null); do
            while kill -0 "$p" 2>/dev/null; do sleep 0.05; done
        done
        ip netns del "$ns" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$lab"
}
