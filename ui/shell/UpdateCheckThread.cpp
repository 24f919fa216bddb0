#include "shell/UpdateCheckThread.h"

#include <QMetaObject>
#include <condition_variable>
#include <mutex>

#include "base/DebugOutput.h"
#include "services/UpdateChecker.h"

namespace ivra::shell {

// What the thread and the window share; the thread keeps it alive, so a
// thread that outlives its window touches nothing of the window's.
struct UpdateCheckThread::Shared {
    std::atomic<bool> abort{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = true;
    UpdateCheckThread* receiver = nullptr;  // cleared (under the mutex) when the window stops listening

    // Runs `report` (receiver) on the receiver's thread unless the receiver
    // stopped listening.
    template <class Report>
    void Post(Report report) {
        const std::lock_guard lock(mutex);
        if (receiver == nullptr) return;
        QMetaObject::invokeMethod(
            receiver, [target = receiver, report = std::move(report)] { report(target); }, Qt::QueuedConnection);
    }
};

UpdateCheckThread::UpdateCheckThread(update::IHttpClient& http, std::string baseUrl, update::HttpLimits limits,
                                     QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), http_(http), baseUrl_(std::move(baseUrl)), limits_(limits) {
    qRegisterMetaType<ivra::update::UpdateReply>("ivra::update::UpdateReply");
}

UpdateCheckThread::~UpdateCheckThread() {
    Stop();
}

bool UpdateCheckThread::Running() const {
    const std::lock_guard lock(shared_->mutex);
    return !shared_->done;
}

void UpdateCheckThread::Start(std::vector<UpdateItemRow> rows) {
    if (Running()) return;
    if (thread_.joinable()) thread_.join();  // ended already
    shared_->abort = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->done = false;
        shared_->receiver = this;
    }
    thread_ =
        std::thread([shared = shared_, &http = http_, baseUrl = baseUrl_, limits = limits_, rows = std::move(rows)] {
            UpdateChecker checker(http, baseUrl, limits);
            for (size_t i = 0; i < rows.size() && !shared->abort; ++i) {
                const update::UpdateReply reply = checker.Check(rows[i], shared->abort);
                if (shared->abort) break;
                shared->Post([index = static_cast<int>(i), reply](UpdateCheckThread* receiver) {
                    emit receiver->RowChecked(index, reply);
                });
            }
            if (!shared->abort) shared->Post([](UpdateCheckThread* receiver) { emit receiver->Finished(); });
            const std::lock_guard lock(shared->mutex);
            shared->done = true;
            shared->ended.notify_all();
        });
}

bool UpdateCheckThread::Stop(std::chrono::milliseconds bound) {
    shared_->abort = true;
    shared_->abort.notify_all();  // for clients that wait on the flag
    bool ended = false;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->receiver = nullptr;
        ended = shared_->ended.wait_for(lock, bound, [this] { return shared_->done; });
    }
    if (!thread_.joinable()) return true;
    if (ended) {
        thread_.join();
        return true;
    }
    // A client that does not honour the abort: the thread ends by itself
    // and reports to no one.
    DebugLine("update check: the check did not stop in time; it ends on its own");
    thread_.detach();
    return false;
}

}  // namespace ivra::shell
