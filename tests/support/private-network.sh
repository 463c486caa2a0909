#!/bin/sh
# private-network.sh COMMAND [ARGUMENT...]
# Runs COMMAND in a network namespace of its own, whose only interface is the
# loopback: up, taking multicast, with the multicast groups routed to it. What
# a test sends to a group or a broadcast address, and the groups it joins,
# stay inside; nothing reaches the machine's own interfaces. As root the
# namespace is made directly, as any other user inside a user namespace of its
# own (the command then runs as its root). Fails, never skips, when it cannot
# be made.
set -eu

if [ "${LUMORA_IN_PRIVATE_NETWORK:-}" != 1 ]; then
    [ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
    as_user=
    [ "$(id -u)" -eq 0 ] || as_user=--map-root-user
    # shellcheck disable=SC2086  # as_user is one option or none
    LUMORA_IN_PRIVATE_NETWORK=1 exec unshare --net $as_user -- "$0" "$@"
fi

if ! ip link set lo up multicast on || ! ip route add 224.0.0.0/4 dev lo; then
    echo "$0: cannot set up the loopback interface of the private network (is iproute2 installed?)" >&2
    exit 1
fi
exec "$@"
