#include "gnss/NTRIPWorkerThread.h"

#include "gnss/NorvikNTRIPClient.h"
#include "gnss/NtripProtocol.h"

#include "platform/ThreadHandOff.h"

#include <chrono>

TNTRIPWorkerThread::TNTRIPWorkerThread(TNorvikNTRIPClient* client)
    : client_(client),
      server_(client->Server),
      port_(client->Port),
      username_(client->Username),
      password_(client->Password),
      mountPoint_(client->MountPoint),
      ggaIntervalSeconds_(client->GGAInterval),
      receiveTimeoutMs_(client->ReceiveTimeoutMs),
      connectTimeoutMs_(client->ConnectTimeoutMs) {}

TNTRIPWorkerThread::~TNTRIPWorkerThread() {
    RequestStop();
    wait();
    nvs::HandOffAcquire(this);
}

void TNTRIPWorkerThread::RequestStop() {
    stop_ = true;
    socket_.Shutdown();
}

// Every hand-off blocks this thread until the GUI thread has run it. Once a stop is
// requested nothing more is handed over: the client may be waiting for this thread.
void TNTRIPWorkerThread::Status(int code, const std::string& text) {
    if (stop_) return;
    client_->WorkerSetState(this, code);
    nvs::InvokeBlocking(client_, [this, code, &text] {
        if (!stop_) client_->DispatchStatus(code, text);
    });
}

void TNTRIPWorkerThread::Failed(const std::string& text) {
    Status(4, text);
    // The attempt ends like a refused one, so the client's reconnect rule applies to it: a
    // caster that is not up yet when the first connection is made (the program started
    // before the mobile link) is tried again, as is one that went down mid-survey.
    Status(0, "Disconnected");
}

void TNTRIPWorkerThread::Log(const std::string& text) {
    if (stop_) return;
    nvs::InvokeBlocking(client_, [this, &text] {
        if (!stop_) client_->DispatchLog(text);
    });
}

void TNTRIPWorkerThread::DeliverData(const uint8_t* data, size_t length) {
    if (length == 0) return;
    // Written to the receiver's port before the GUI thread sees the block.
    TNorvikNTRIPClient::Destination to = client_->WorkerTakeData(this, data, length);
    if (to.forward) {
        const ssize_t written = to.port ? to.port->Write(data, length) : -1;
        const int64_t delivered = written > 0 ? static_cast<int64_t>(written) : 0;
        client_->WorkerDelivered(this, delivered, static_cast<int64_t>(length) - delivered,
                                 !to.port || !to.port->IsOpen());
    }
    if (stop_) return;
    nvs::InvokeBlocking(client_, [this, data, length, to] {
        if (stop_) return;
        if (!to.forward) client_->WorkerTakeForWindow(this, data, length);
        client_->DispatchData(data, static_cast<int>(length));
    });
}

std::string TNTRIPWorkerThread::BuildGGA() const {
    TNorvikNTRIPClient::Position p = client_->CurrentPosition();
    return nvs::BuildGgaReportNow(p.latitude, p.longitude, p.altitude);
}

bool TNTRIPWorkerThread::SendGGA() {
    // No report of a position that is no longer where the boat is, nor of none at all.
    if (!socket_.IsOpen() || !client_->PositionReportable()) return false;
    std::string sentence = BuildGGA() + "\r\n";
    ssize_t sent = socket_.Send(sentence.data(), sentence.size());
    if (sent >= 1) client_->WorkerAddSent(this, sent);
    return true;
}

void TNTRIPWorkerThread::HandOverSourceTable(const std::string& text) {
    if (stop_) return;
    nvs::InvokeBlocking(client_, [this, &text] {
        if (!stop_) client_->ParseSourceTable(text);
    });
}

void TNTRIPWorkerThread::run() {
    // Whoever waits for this thread to end sees all it did (QThread::wait's own lock is not
    // visible to ThreadSanitizer).
    struct Ended {
        const void* token;
        ~Ended() { nvs::HandOffRelease(token); }
    } ended{this};
    nvs::HandOffAcquire(this);
    using Clock = std::chrono::steady_clock;
    Status(1, "Connecting to " + server_ + ":" + std::to_string(port_));
    auto request = nvs::BuildNtripRequest(mountPoint_, username_, password_);
    if (!request) {
        Status(4, "Invalid mount point");
        return;
    }
    switch (socket_.Connect(server_, port_, connectTimeoutMs_)) {
    case nvs::TcpConnection::ConnectResult::Ok:
        break;
    case nvs::TcpConnection::ConnectResult::ResolveFailed:
        Failed("Failed to resolve host: " + server_);
        return;
    case nvs::TcpConnection::ConnectResult::SocketFailed:
        Failed("Failed to create socket");
        return;
    case nvs::TcpConnection::ConnectResult::ConnectFailed:
        socket_.Close();
        Failed("Failed to connect to " + server_);
        return;
    case nvs::TcpConnection::ConnectResult::Stopped:
        socket_.Close();
        return;
    }
    socket_.SetTimeouts(receiveTimeoutMs_, 30000);
    socket_.Send(request->data(), request->size());

    enum class Phase { Header, SourceTable, Data } phase = Phase::Header;
    nvs::NtripResponseReader reader(mountPoint_);
    nvs::SourceTableCollector table;
    // Only a table that was asked for (no mount point named) goes to the owner. A table in
    // answer to a mount point is the caster's refusal of it (a base down for maintenance): the
    // mount point asked for stays the one asked for, and the reconnect rule tries it again.
    const auto tableEnded = [&] {
        if (mountPoint_.empty()) {
            HandOverSourceTable(table.Text());
            return;
        }
        Status(4, "The caster does not offer " + mountPoint_ + " now (" +
                      std::to_string(nvs::ParseSourceTable(table.Text()).size()) + " mount points offered)");
    };
    auto lastGga = Clock::now();
    auto lastBytes = Clock::now();
    // A report is owed: none could go at acceptance or when one was due (no current fix yet,
    // or an outage). It goes as soon as there is a position to report, not with the next
    // data block: a caster that serves by position (VRS, nearest base) sends nothing before.
    bool reportOwed = false;
    char buffer[4096];

    while (!stop_) {
        if (phase == Phase::Data && reportOwed && !socket_.WaitReadable(kOwedReportCheckMs)) {
            if (SendGGA()) {
                reportOwed = false;
                lastGga = Clock::now();
            }
            if (Clock::now() - lastBytes < std::chrono::milliseconds(receiveTimeoutMs_)) continue;
            Status(0, "Connection closed");
            break;
        }
        ssize_t n = socket_.Receive(buffer, 4095);
        if (n <= 0) {
            if (stop_) break;
            nvs::NtripAnswer closing = reader.Finish();
            if (phase == Phase::Header && closing.kind == nvs::NtripAnswer::Kind::Refused) {
                if (!closing.logLine.empty()) Log(closing.logLine);
                Status(4, closing.statusText);
            } else if (phase == Phase::SourceTable && !mountPoint_.empty()) {
                tableEnded();
            } else if (phase == Phase::Header) {
                // Named by what came: nothing, or how much of which header.
                Status(0, nvs::UnfinishedAnswerText(reader.HeaderText(), socket_.ReceiveTimedOut(),
                                                    (receiveTimeoutMs_ + 999) / 1000));
            } else {
                Status(0, "Connection closed");
            }
            break;
        }
        buffer[n] = '\0';
        lastBytes = Clock::now();
        if (phase == Phase::Header) {
            nvs::NtripAnswer answer = reader.Feed(buffer, static_cast<size_t>(n));
            if (answer.kind == nvs::NtripAnswer::Kind::NeedMore) continue;
            if (answer.kind == nvs::NtripAnswer::Kind::Refused) {
                if (!answer.logLine.empty()) Log(answer.logLine);
                Status(4, answer.statusText);
                break;
            }
            if (answer.kind == nvs::NtripAnswer::Kind::SourceTable) {
                auto r = table.Append(answer.initialBytes.data(), answer.initialBytes.size());
                if (r == nvs::SourceTableCollector::Result::Complete) {
                    tableEnded();
                    break;
                }
                if (r == nvs::SourceTableCollector::Result::TooLarge) {
                    Status(4, "Source table too large");
                    break;
                }
                phase = Phase::SourceTable;
                continue;
            }
            Status(2, "Connected to " + mountPoint_);
            client_->WorkerAccepted(this);
            reportOwed = !SendGGA();
            lastGga = Clock::now();
            if (!answer.initialBytes.empty()) {
                DeliverData(reinterpret_cast<const uint8_t*>(answer.initialBytes.data()), answer.initialBytes.size());
                Status(3, "Receiving correction data");
            }
            phase = Phase::Data;
            continue;
        }
        if (phase == Phase::SourceTable) {
            auto r = table.Append(buffer, static_cast<size_t>(n));
            if (r == nvs::SourceTableCollector::Result::Complete) {
                tableEnded();
                break;
            }
            if (r == nvs::SourceTableCollector::Result::TooLarge) {
                Status(4, "Source table too large");
                break;
            }
            continue;
        }
        DeliverData(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n));
        if (client_->State() != 3) Status(3, "Receiving correction data");
        if (reportOwed || (ggaIntervalSeconds_ >= 1 && Clock::now() - lastGga >= std::chrono::seconds(ggaIntervalSeconds_))) {
            reportOwed = !SendGGA();
            lastGga = Clock::now();
        }
    }
    socket_.Close();
    client_->WorkerSetConnected(this, false);
    if (!stop_) Status(0, "Disconnected");
}
