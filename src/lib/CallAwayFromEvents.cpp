#include "CallAwayFromEvents.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <memory>

namespace kelvane {

namespace {

int Waiting = 0; // only touched on the event loop's thread

} // namespace

void CallAwayFromEvents(const std::function<void()>& work)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    // Queued to this thread: a quit posted before the loop runs still ends it.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    ++Waiting;
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    --Waiting;
}

bool IsCallingAwayFromEvents()
{
    return Waiting > 0;
}

} // namespace kelvane
