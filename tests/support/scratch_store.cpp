/*
 * Opens the box inside `m_dir`, which is removed only after the destructor has closed it.
 */
#include "support/scratch_store.h"

ScratchStore::ScratchStore() { Store::openBox(QString::fromLatin1(Store::BoxName), m_dir.path()); }

ScratchStore::~ScratchStore() { Store::closeBox(); }

Box &ScratchStore::reopen()
{
    Store::closeBox();
    return Store::openBox(QString::fromLatin1(Store::BoxName), m_dir.path());
}
