#include "core/services/desktop/quick_window_manager.h"

#include "core/services/desktop/memory_trim.h"
#include "core/services/desktop/quit_request.h"

#include <QAccessible>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {
// Qt's own upper bound for window sizes (QWINDOWSIZE_MAX in its private headers).
constexpr int MaxWindowExtent = (1 << 24) - 1;
} // namespace

QuickWindowManager::QuickWindowManager(QQuickView *view, QuitRequest &quit, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_quit(quit)
{
    m_view->installEventFilter(this);
    connect(m_view, &QWindow::visibilityChanged, this, &QuickWindowManager::reportShown);
    connect(m_view, &QWindow::windowStateChanged, this, &QuickWindowManager::reportShown);
    // Qt keeps a new title from assistive technology; ours follows the connection's stage, which a
    // screen reader should hear as it changes.
    connect(m_view, &QWindow::windowTitleChanged, this, [this] {
        if (!QAccessible::isActive())
            return;
        QAccessibleEvent event(m_view.data(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    });
}

void QuickWindowManager::waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady)
{
    applyOptions(options);
    m_onReady = std::move(onReady);
    auto fireWhenReady = [this] {
        if (m_view && m_view->status() == QQuickView::Ready && m_onReady)
            std::exchange(m_onReady, {})();
    };
    connect(m_view, &QQuickView::statusChanged, this, fireWhenReady);
    fireWhenReady();
}

void QuickWindowManager::applyOptions(const WindowOptions &options)
{
    // The window system may hand back a window left full screen, maximised or minimised.
    m_view->setWindowStates(Qt::WindowNoState);

    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                            | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    if (options.hiddenTitleBar)
        flags = Qt::Window | Qt::FramelessWindowHint;
    m_view->setFlags(flags);
    m_view->setTitle(options.title);
    if (options.minimumSize.isValid())
        m_view->setMinimumSize(options.minimumSize);
    if (options.maximumSize.isValid())
        m_view->setMaximumSize(options.maximumSize);
    m_view->resize(options.size);

    if (options.center) {
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(), options.size);
            frame.moveCenter(screen->availableGeometry().center());
            m_view->setScreen(screen);
            m_view->setPosition(frame.topLeft());
        }
    }
}

void QuickWindowManager::setResizable(bool resizable)
{
    // A window is not resizable when its minimum and maximum sizes meet.
    if (resizable) {
        m_view->setMinimumSize(QSize(0, 0));
        m_view->setMaximumSize(QSize(MaxWindowExtent, MaxWindowExtent));
    } else {
        m_view->setMinimumSize(m_view->size());
        m_view->setMaximumSize(m_view->size());
    }
}

void QuickWindowManager::setMaximizable(bool maximizable)
{
    m_view->setFlag(Qt::WindowMaximizeButtonHint, maximizable);
}

void QuickWindowManager::show()
{
    if (m_view->windowStates() & Qt::WindowMinimized)
        m_view->setWindowStates(m_view->windowStates() & ~Qt::WindowMinimized);
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
}

void QuickWindowManager::focus() { m_view->requestActivate(); }

void QuickWindowManager::hide() { m_view->hide(); }

void QuickWindowManager::minimize() { m_view->showMinimized(); }

void QuickWindowManager::restore() { m_view->setWindowStates(m_view->windowStates() & ~Qt::WindowMinimized); }

bool QuickWindowManager::isMinimized() const { return m_view->windowStates() & Qt::WindowMinimized; }

void QuickWindowManager::setPreventClose(bool prevent) { m_preventClose = prevent; }

void QuickWindowManager::startDragging() { m_view->startSystemMove(); }

void QuickWindowManager::destroy()
{
    m_preventClose = false;
    m_view->close();
    // Remembered when it comes during start-up, before the main loop would hear it.
    m_quit.request();
}

void QuickWindowManager::addListener(WindowListener *listener)
{
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

bool QuickWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Close && m_preventClose) {
        event->ignore();
        for (WindowListener *listener : m_listeners)
            listener->onWindowClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuickWindowManager::reportShown()
{
    const bool shown = m_view->isVisible() && !isMinimized();
    if (shown == m_lastShown)
        return;
    m_lastShown = shown;
    for (WindowListener *listener : m_listeners)
        listener->onWindowShownChanged(shown);
    if (!m_view->isVisible()) {
        // In the tray nothing is drawn: the scene graph's caches and the freed pages go back.
        m_view->releaseResources();
        MemoryTrim::returnFreePages();
    } else if (!m_trimmedAfterStart) {
        // Start-up frees much of what loading the pages took; once it has settled, hand that back.
        m_trimmedAfterStart = true;
        QTimer::singleShot(SettleMs, this, [] { MemoryTrim::returnFreePages(); });
    }
}
