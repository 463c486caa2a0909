// The module's one export: the program finds it with QLibrary::resolve.
#include "remote/remoteserver.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT remote::Server *lumoraRemoteCreate(remote::Host *host,
                                                             const std::vector<remote::PairedDevice> *devices,
                                                             int version)
{
    // A module of another build would misread what it is given.
    if (version != remote::interfaceVersion || host == nullptr)
        return nullptr;
    return new RemoteServer(*host, devices ? *devices : std::vector<remote::PairedDevice>{});
}

// Checked here, where both sides meet: the export keeps the interface's type.
static_assert(std::is_same_v<decltype(&lumoraRemoteCreate), remote::CreateFunction>);
