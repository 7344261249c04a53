#include "core/services/desktop/quit_request.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <memory>
#include <vector>

namespace {

/// Shared with the step's coroutine, which may outlive the wait when a quit cuts it short.
struct StepWait
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
};

QCoro::Task<> runStep(QCoro::Task<> step, std::shared_ptr<StepWait> wait)
{
    try {
        co_await step;
    } catch (...) {
        wait->error = std::current_exception();
    }
    wait->done = true;
    wait->loop.quit();
}

} // namespace

QuitRequest &QuitRequest::instance()
{
    static QuitRequest request;
    return request;
}

void QuitRequest::request()
{
    m_requested = true;
    if (m_running)
        QCoreApplication::quit();
    else
        Q_EMIT requested();
}

bool QuitRequest::awaitStep(QCoro::Task<> step)
{
    auto wait = std::make_shared<StepWait>();
    auto running = runStep(std::move(step), wait);
    if (!wait->done && !m_requested) {
        const auto connection = connect(this, &QuitRequest::requested, &wait->loop, &QEventLoop::quit);
        wait->loop.exec();
        disconnect(connection);
    }
    if (!wait->done) {
        // The step is suspended somewhere inside it (a network reply, a child process) and cannot be
        // destroyed from there. It stays owned until the process ends, which is about to happen.
        static auto *const cutShort = new std::vector<QCoro::Task<>>;
        cutShort->push_back(std::move(running));
    }
    if (m_requested)
        return false;
    if (wait->error)
        std::rethrow_exception(wait->error);
    return true;
}

int QuitRequest::exec()
{
    if (m_requested)
        return 0;
    m_running = true;
    const int status = QCoreApplication::exec();
    m_running = false;
    return status;
}
