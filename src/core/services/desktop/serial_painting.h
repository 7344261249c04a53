#pragma once

class QThread;

/// Keeps QPainter's raster work on the thread that paints instead of handing it to Qt's thread pool.
///
/// Qt 6.4's raster engine cuts every fill of 96 spans or more (an antialiased disc or ring, a picture
/// blended through a clip that is not one rectangle, a scaled picture, a picture's own repaint) into bands,
/// hands them to `QThreadPool::globalInstance()` and blocks until they are done. The window's drawings are
/// small, so each hand-off (waking a worker, then being woken by it) costs more than the band it saves: the
/// connected home screen made about 2,500 futex calls a second that way, a fifth of its CPU time in the
/// kernel. The engine already paints serially on a thread that belongs to the pool, to keep the pool from
/// waiting on itself, and it asks `QThreadPool::contains` to tell; the client answers yes for a thread kept
/// here as well. Image conversions and smooth scaling ask the same question and stay on that thread too.
///
/// Every other thread gets Qt's own answer, so pool work started elsewhere is split as before.
namespace SerialPainting {

/// From now on, raster work asked for on the calling thread runs on it. The client calls it once, from
/// the UI thread, where everything it draws is painted; a later call moves the mark to its own thread.
void keepOnThisThread();

/// Whether `thread` is the one kept by `keepOnThisThread`.
bool isKept(const QThread *thread);

} // namespace SerialPainting
