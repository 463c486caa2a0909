#!/usr/bin/env bash
# no-traffic-out.sh COMMAND [ARGUMENT...]
# Runs COMMAND (the tests) while capturing what goes out of every interface of
# this machine that is up, but the loopback, and fails when anything was
# captured there: tests send to 127.0.0.0/8 or inside network namespaces of
# their own, never onto a real network. Exits with COMMAND's
# status when it failed, 1 when something left the machine, 0 otherwise.
# Left out of the capture: ARP and IPv6 neighbour and router discovery, which
# the kernel sends on its own and which come with any packet of a test anyway.
set -uo pipefail

filter='not arp and not (icmp6 and ip6[40] >= 133 and ip6[40] <= 136)'
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

interfaces=()
for path in /sys/class/net/*; do
    name=${path##*/}
    [ "$name" = lo ] && continue
    (( $(cat "$path/flags") & 1 )) || continue  # IFF_UP
    interfaces+=("$name")
done

# Capturing needs root; the capture files stay this user's.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
captures=()
for name in "${interfaces[@]}"; do
    "${as_root[@]}" tcpdump -n -U --immediate-mode -Q out -Z "$(id -un)" -i "$name" -w "$dir/$name.pcap" "$filter" 2>"$dir/$name.log" &
    captures+=($!)
done
for name in "${interfaces[@]}"; do
    for _ in $(seq 100); do
        grep -q 'listening on' "$dir/$name.log" 2>/dev/null && break
        sleep 0.1
    done
    if ! grep -q 'listening on' "$dir/$name.log"; then
        echo "no-traffic-out: cannot capture on $name:" >&2
        cat "$dir/$name.log" >&2
        kill "${captures[@]}" 2>/dev/null
        exit 1
    fi
done
if [ ${#interfaces[@]} -eq 0 ]; then
    echo "no-traffic-out: no interface but the loopback is up; nothing can leave this machine"
else
    echo "no-traffic-out: capturing on ${interfaces[*]} while the tests run"
fi

"$@"
status=$?

[ ${#captures[@]} -eq 0 ] || { kill -INT "${captures[@]}"; wait "${captures[@]}"; }
left=0
for name in "${interfaces[@]}"; do
    packets=$(tcpdump -n -r "$dir/$name.pcap" 2>/dev/null)
    if [ -n "$packets" ]; then
        echo "no-traffic-out: $(printf '%s\n' "$packets" | wc -l) packets went out of $name, a real network; the first:" >&2
        printf '%s\n' "$packets" | head -n 20 >&2
        left=1
    fi
done
[ $status -ne 0 ] && exit $status
exit $left
