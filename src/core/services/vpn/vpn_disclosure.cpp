/*
 * Reads, sets and deletes one flag in the store under a shared key; nothing is cached here.
 */
#include "core/services/vpn/vpn_disclosure.h"

#include "core/constants/store_keys.h"
#include "core/store/store.h"

namespace VpnDisclosure {

bool accepted()
{
    const StoreValue *value = Store::box().get(QString::fromLatin1(StoreKeys::VpnDisclosureAccepted));
    // The order matters: the entry must exist and hold a boolean before that boolean is
    // dereferenced.
    return value && value->boolean() && *value->boolean();
}

QCoro::Task<> accept()
{
    co_await Store::box().put(QString::fromLatin1(StoreKeys::VpnDisclosureAccepted), true);
}

QCoro::Task<> reset() { co_await Store::box().remove(QString::fromLatin1(StoreKeys::VpnDisclosureAccepted)); }

} // namespace VpnDisclosure
