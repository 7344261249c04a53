#pragma once

#include "core/services/desktop/window_manager.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QQuickView;
class QuitRequest;

/// `WindowManager` over the one `QQuickView` that holds the root view. "Ready to show" is the moment the
/// view's root component has loaded.
class QuickWindowManager : public QObject, public WindowManager
{
    Q_OBJECT

public:
    /// Over `view`, and the process's quit request that `destroy` raises (neither owned; both must
    /// outlive the manager).
    QuickWindowManager(QQuickView *view, QuitRequest &quit, QObject *parent = nullptr);

    void waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady) override;
    void setResizable(bool resizable) override;
    void setMaximizable(bool maximizable) override;
    void show() override;
    void focus() override;
    void hide() override;
    void minimize() override;
    void restore() override;
    bool isMinimized() const override;
    void setPreventClose(bool prevent) override;
    void startDragging() override;
    void destroy() override;
    void addListener(WindowListener *listener) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reportShown();

    void applyOptions(const WindowOptions &options);

    QPointer<QQuickView> m_view;
    QuitRequest &m_quit;
    std::function<void()> m_onReady;
    QSize m_fixedSize;
    QList<WindowListener *> m_listeners;
    bool m_preventClose = false;
    bool m_lastShown = false;
    bool m_trimmedAfterStart = false;
    /// How long after the window first shows start-up is taken to have settled.
    static constexpr int SettleMs = 3000;
};
