#!/bin/sh
# vm-two-users.sh PROBE LIBRARY: runs inside the QEMU VM. Two users of the
# driver library want /dev/parport0: the first plays for about two seconds,
# the second comes while it plays. Prints what each did, prefixed "first:",
# "first-err:", "second:", "second-err:", and their exit statuses.
probe=$1
library=$2
export DLPORTIO_PORT=/dev/parport0

"$probe" "$library" clock w888=1 s1500 w888=2 s200 w888=4 r888 clock >/tmp/first.out 2>/tmp/first.err &
first=$!
# Until the first has the port.
i=0
while ! grep -q '^w888=1' /tmp/first.out 2>/dev/null && [ $i -lt 200 ]; do
    sleep 0.05
    i=$((i + 1))
done

"$probe" "$library" clock w888=170 r888 state clock >/tmp/second.out 2>/tmp/second.err
echo "second-exit=$?"
wait $first
echo "first-exit=$?"
echo "first-pid=$first"
sed 's/^/first: /' /tmp/first.out
sed 's/^/first-err: /' /tmp/first.err
sed 's/^/second: /' /tmp/second.out
sed 's/^/second-err: /' /tmp/second.err
