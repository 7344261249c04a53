#include "core/services/desktop/serial_painting.h"

#include <QThread>
#include <QThreadPool>

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<const QThread *> keptThread{nullptr};

using ContainsFunction = bool (*)(const QThreadPool *, const QThread *);

/// Qt's own `QThreadPool::contains`, the next definition after this program's.
ContainsFunction qtContains()
{
    static const auto function = [] {
        constexpr const char *Symbol = "_ZNK11QThreadPool8containsEPK7QThread";
        void *found = dlvsym(RTLD_NEXT, Symbol, "Qt_6");
        if (!found)
            found = dlsym(RTLD_NEXT, Symbol);
        return reinterpret_cast<ContainsFunction>(found);
    }();
    return function;
}

} // namespace

void SerialPainting::keepOnThisThread() { keptThread.store(QThread::currentThread()); }

bool SerialPainting::isKept(const QThread *thread)
{
    return thread && thread == keptThread.load(std::memory_order_relaxed);
}

// This program's definition takes the place of Qt Core's for every library that calls it (the dynamic
// linker looks in the program first), which is how the raster engine in Qt GUI comes to ask it. Only Qt
// GUI calls it, and only to learn whether the calling thread is one of the global pool's, before splitting
// work; any other pool gets Qt's answer.
bool QThreadPool::contains(const QThread *thread) const
{
    if (SerialPainting::isKept(thread) && this == QThreadPool::globalInstance())
        return true;
    const ContainsFunction qt = qtContains();
    return qt && qt(this, thread);
}
