#include "CallAwayFromEvents.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <thread>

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
    std::thread thread([&work, &loop] {
        work();
        // Posted to the loop's thread: a quit posted before the loop runs
        // still ends it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    ++Waiting;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread.join();
    --Waiting;
}

bool IsCallingAwayFromEvents()
{
    return Waiting > 0;
}

} // namespace kelvane
