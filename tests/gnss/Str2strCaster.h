#pragma once
// RTKLIB's str2str as a real NTRIP caster on 127.0.0.1, serving an RTCM 3 file the test wrote,
// in timed chunks, at mount point "MNT" for user "user" with password "secret".
#include <QString>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace nvs::test {

// A TCP port on 127.0.0.1 that was free a moment ago (closed again so a server can take it).
inline int FreeLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Writes path (the stream) and path + ".tag", the time tags str2str reads with "::T": chunk i
// (ending at chunkEnds[i]) is released 1.0 s + 150 ms * i after start.
inline void WriteTimedStream(const QString& path, const std::string& stream, const std::vector<size_t>& chunkEnds) {
    auto putLe = [](std::string& s, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string tag = std::string("TIMETAG RTKLIB 2.4.3").append(40, '\0');
    putLe(tag, 0, 4);
    putLe(tag, 1700000000, 8);
    putLe(tag, 0, 8);
    for (size_t i = 0; i < chunkEnds.size(); ++i) {
        putLe(tag, 1000 + 150 * i, 4);
        putLe(tag, chunkEnds[i], 8);
    }
    WriteAll(path, QByteArray::fromStdString(stream));
    WriteAll(path + ".tag", QByteArray::fromStdString(tag));
}

// Starts the caster on port; true once it accepts connections.
inline bool StartStr2strCaster(ChildProcess& process, const QString& path, int port) {
    // str2str reports its progress on standard error every second: nothing a test reads.
    if (!process.Start("str2str", {"-in", "file://" + path + "::T", "-out", QString("ntripc://user:secret@:%1/MNT").arg(port)},
                       false, ChildProcess::Stream::Discard, ChildProcess::Stream::Discard))
        return false;
    return QTest::qWaitFor([&] {
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", port);
        return probe.waitForConnected(100);
    }, 5000);
}

inline void StopProcess(ChildProcess& process) { process.Stop(3000); }

}  // namespace nvs::test
