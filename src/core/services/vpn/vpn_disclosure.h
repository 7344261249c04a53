#pragma once

#include <QCoro/QCoroTask>

/// Whether the user has accepted the one-time explanation shown before the first connect.
/// Kept in the store under "vpnDisclosureAccepted"; it survives sign-out and is reset only when the
/// account is deleted, so the explanation is shown again.
namespace VpnDisclosure {

/// True only when the stored value is exactly the boolean true.
bool accepted();
/// Stores true; completes when the store has written it.
QCoro::Task<> accept();
/// Deletes the flag; completes when the store has written the deletion.
QCoro::Task<> reset();

} // namespace VpnDisclosure
