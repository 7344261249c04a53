#pragma once

#include "core/store/store.h"

#include <QTemporaryDir>

/// The process's store opened in a fresh temporary directory for one test, closed and removed after.
class ScratchStore
{
public:
    ScratchStore();
    ~ScratchStore();

    Box &box() { return Store::box(); }
    QString directory() const { return m_dir.path(); }
    /// Closes and reopens the box from disk, as a restart would.
    Box &reopen();

private:
    QTemporaryDir m_dir;
};
