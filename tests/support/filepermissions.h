#pragma once

// Root opens any file whatever its mode, so a device node that "this user may
// not open" would open for a test run as root, as CI runs the tests. These
// take away root's power to pass over file permissions, so that such a node
// behaves for root as it does for everybody else. For other users there is
// nothing to take away.

#include <initializer_list>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// In this process from now on. False when the capabilities could not be
// changed.
inline bool obeyFilePermissions()
{
    if (geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[capability / 32].effective &= ~(1u << (capability % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

// In a child between fork and exec (QProcess::setChildProcessModifier): a
// program started as root gets back every capability of its bounding set, so
// they go from there.
inline void obeyFilePermissionsAfterExec()
{
    if (geteuid() != 0)
        return;
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}
