// The settings window's update check: one request per update item, made on
// a thread of its own so the window stays responsive, each answer handed
// back to the window's thread (queued) where the list is changed. Stopping
// sets the abort flag the HTTP client watches, so a check that never gets an
// answer ends within its client's abort interval; the thread is never killed.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "discovery/DeviceCatalogue.h"
#include "models/update/HttpClient.h"
#include "models/update/UpdateProtocol.h"

namespace ivra::shell {

class UpdateCheckThread : public QObject {
    Q_OBJECT
public:
    // `http` must outlive the thread (the program owns the client).
    UpdateCheckThread(update::IHttpClient& http, std::string baseUrl, update::HttpLimits limits,
                      QObject* parent = nullptr);
    ~UpdateCheckThread() override;

    // Asks about each row in order. A second start while one runs does nothing.
    void Start(std::vector<UpdateItemRow> rows);
    // Aborts the check and waits up to `bound` for the thread to end. True
    // when it ended; otherwise it is left to end by itself (it reports
    // nothing more) and false.
    bool Stop(std::chrono::milliseconds bound = std::chrono::milliseconds(2000));
    bool Running() const;

signals:
    void RowChecked(int index, const ivra::update::UpdateReply& reply);
    void Finished();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    update::IHttpClient& http_;
    std::string baseUrl_;
    update::HttpLimits limits_;
    std::thread thread_;
};

}  // namespace ivra::shell
