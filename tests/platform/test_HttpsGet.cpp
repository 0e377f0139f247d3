// HTTPS GET against real TLS servers on 127.0.0.1: status and body, certificate checks that are
// never switched off, time-outs, the body cap, incomplete bodies and cancellation.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include "platform/HttpsGet.h"
#include "support/HttpsTestServer.h"

namespace {

using nvs::HttpsGet;
using nvs::HttpsRequest;
using nvs::HttpsResponse;
using nvs::test::HttpsTestServer;

// Each test builds an HttpsRequest, hands it to the blocking HttpsGet::Fetch and judges the
// HttpsResponse by its ok, status, body and error. Where a server is involved the request starts
// here, with the test authority as its only stated trust and limits of 1 s and 3 s, and the test
// then changes just the fields it is about. The server's own record of requests shows what really
// reached it.
HttpsRequest RequestTo(const QString& host, const QString& path = "/x") {
    HttpsRequest r;
    r.url = ("https://" + host + path).toStdString();
    r.caFile = HttpsTestServer::CaFile().toStdString();
    r.userAgent = "NorvikVS/1.0";
    r.connectTimeoutMs = 1000;
    r.transferTimeoutMs = 3000;
    return r;
}

TEST(HttpsGet, FetchesStatusAndBodyWithTheTestAuthority) {
    HttpsTestServer server(HttpsTestServer::Mode::Fixed);
    ASSERT_GT(server.Port(), 0);
    // 70003 bytes in all. A TLS record carries at most 16384, so the body needs at least five and
    // must be joined without loss or reordering.
    const QByteArray body = QByteArray("\xFF\xD8\xFF") + QByteArray(70000, 'b');
    struct Row { const char* name; int status; };
    for (const Row& r : {Row{"200", 200}, Row{"404", 404}, Row{"500", 500}, Row{"302 is not followed", 302}}) {
        server.SetBody(body, r.status);
        const HttpsResponse response = HttpsGet::Fetch(RequestTo(server.Host(), "/tile/1/2/3"));
        // ok says that a whole answer arrived, not that the server was pleased: 404 and 500 are ok
        // too, and the caller has to look at status.
        EXPECT_TRUE(response.ok) << r.name << ": " << response.error;
        EXPECT_EQ(response.status, r.status) << r.name;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(response.body.data()), int(response.body.size())), body)
            << r.name;
    }
    const QStringList requests = server.Requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.first(), "/tile/1/2/3\tNorvikVS/1.0");
}

TEST(HttpsGet, CertificateIsAlwaysChecked) {
    HttpsTestServer server(HttpsTestServer::Mode::Fixed);
    server.SetBody("\xFF\xD8\xFF");
    struct Row { const char* name; HttpsRequest request; };
    HttpsRequest systemStore = RequestTo(server.Host());
    systemStore.caFile.clear();
    // The certificate names IP 127.0.0.1 only.
    HttpsRequest otherName = RequestTo(QStringLiteral("localhost:%1").arg(server.Port()));
    HttpsRequest missingCa = RequestTo(server.Host());
    missingCa.caFile = "/nonexistent/ca.pem";
    for (const Row& r : {Row{"system store does not know the test authority", systemStore},
                         Row{"host name does not match", otherName},
                         Row{"authority file missing", missingCa}}) {
        const HttpsResponse response = HttpsGet::Fetch(r.request);
        EXPECT_FALSE(response.ok) << r.name;
        EXPECT_TRUE(response.body.empty()) << r.name;
    }
    // Checked once for all three rows: the refusal must come during the handshake, before the path
    // or user agent has been sent to a server that was not verified.
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST(HttpsGet, RefusesAnythingButHttps) {
    for (const char* url : {"http://127.0.0.1:1/x", "ftp://127.0.0.1/x", "file:///etc/passwd", ""}) {
        HttpsRequest request;
        request.url = url;
        const HttpsResponse response = HttpsGet::Fetch(request);
        EXPECT_FALSE(response.ok) << url;
        // The exact text matters: "connect" or "timeout" here would mean that the address had been
        // tried before the scheme was judged.
        EXPECT_EQ(response.error, "bad url") << url;
    }
}

TEST(HttpsGet, FailuresAreBoundedInTime) {
    HttpsTestServer hang(HttpsTestServer::Mode::Hang);
    HttpsTestServer shortBody(HttpsTestServer::Mode::Short);
    HttpsTestServer big(HttpsTestServer::Mode::Fixed);
    // RequestTo sets no cap, so this meets the one that holds by default. It lies somewhere from
    // 70003 bytes, which the first test receives whole, to below these 2097152.
    big.SetBody(QByteArray(2 << 20, 'x'));
    ASSERT_GT(hang.Port(), 0);
    struct Row { const char* name; QString host; const char* error; };
    const Row rows[] = {
        {"accepts and never answers", hang.Host(), "timeout"},
        {"nothing listening", QStringLiteral("127.0.0.1:%1").arg(HttpsTestServer::UnusedPort()), "connect"},
        {"body shorter than declared", shortBody.Host(), "incomplete"},
        {"body of 2 MiB", big.Host(), "too large"},
    };
    for (const Row& r : rows) {
        QElapsedTimer clock;
        clock.start();
        const HttpsResponse response = HttpsGet::Fetch(RequestTo(r.host));
        EXPECT_FALSE(response.ok) << r.name;
        EXPECT_EQ(response.error, r.error) << r.name;
        // Holds for the short and the oversized body too: bytes that did arrive are dropped, so a
        // caller cannot take a part for the whole.
        EXPECT_TRUE(response.body.empty()) << r.name;
        // Connect time-out 1 s, transfer time-out 3 s, plus scheduling slack.
        EXPECT_LT(clock.elapsed(), 4500) << r.name;
    }
}

TEST(HttpsGet, CancelFlagEndsAWaitingTransfer) {
    HttpsTestServer hang(HttpsTestServer::Mode::Hang);
    // Atomic because the raiser thread sets it while Fetch reads it. The request keeps only its
    // address, so the flag has to outlive the call.
    std::atomic<bool> cancel{false};
    HttpsRequest request = RequestTo(hang.Host());
    request.connectTimeoutMs = 30000;
    request.transferTimeoutMs = 30000;
    request.cancel = &cancel;
    std::thread raiser([&] {
        // The pause lets the transfer get under way, so that the flag ends a wait in progress and
        // is not already up when Fetch starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    QElapsedTimer clock;
    clock.start();
    const HttpsResponse response = HttpsGet::Fetch(request);
    // Joined before anything else, since destroying a thread that is still joinable would end the
    // whole test program.
    raiser.join();
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, "cancelled");
    // Generous for a loaded machine, and far from the 30 s time-outs it would wait for.
    EXPECT_LT(clock.elapsed(), 10000);
}

}  // namespace
