// Retries the surveyor can see and stop, and answers named by what came. The NTRIP client
// window against scripted casters on 127.0.0.1: while a round of reconnect attempts runs the
// window says which attempt comes and when, its button reads Disconnect and ends the round; a
// caster that ends the connection or falls silent before its answer header is complete is
// named by what it sent.
#include "NtripWindowFixture.h"
#include "support/PtyPort.h"

#include <QPushButton>

using namespace nvs;
using namespace nvs::test;

namespace {

TEST_F(NtripWindowTest, WhileRetryingTheWindowSaysSoAndDisconnectEndsTheRound) {
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "HTTP/1.0 401 Unauthorized\r\n\r\n");
        k.Drain(fd, 50);
    });
    TfrmNTRIPSettings* w = Create();
    w->NtripClient->ReconnectIntervalMs = 3000;
    PointAt(w, caster.Port());
    w->btnConnect->click();

    // Refused once: the first attempt of ten waits.
    ASSERT_TRUE(WaitFor([&] { return w->NtripClient->ReconnectPending(); }, 30000));
    EXPECT_TRUE(w->windowTitle().startsWith("Norvik NTRIP Client - Retrying (attempt 1 of 10, next in "))
        << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().endsWith(" s)")) << w->windowTitle().toStdString();
    EXPECT_EQ(w->btnConnect->text(), "Disconnect");
    // The count goes down while it waits.
    const QString first = w->windowTitle();
    ASSERT_TRUE(WaitFor([&] { return w->windowTitle() != first || !w->NtripClient->ReconnectPending(); }, 30000));

    // The first attempt connects and is refused; the second waits.
    ASSERT_TRUE(WaitFor([&] { return caster.Connections() == 2 && w->NtripClient->ReconnectPending(); }, 30000));
    EXPECT_TRUE(w->windowTitle().startsWith("Norvik NTRIP Client - Retrying (attempt 2 of 10, next in "))
        << w->windowTitle().toStdString();
    EXPECT_EQ(w->btnConnect->text(), "Disconnect");

    // Disconnect ends the round: no attempt follows.
    w->btnConnect->click();
    EXPECT_TRUE(HasLog(w, "Disconnecting (manual)..."));
    EXPECT_FALSE(w->NtripClient->ReconnectPending());
    EXPECT_EQ(w->btnConnect->text(), "Connect");
    EXPECT_EQ(w->windowTitle(), "Norvik NTRIP Client - Disconnected");
    QTest::qWait(3500);  // longer than the wait for the next attempt
    EXPECT_EQ(caster.Connections(), 2);
    EXPECT_FALSE(w->NtripClient->Connected());
}

TEST_F(NtripWindowTest, AnAnswerThatEndsBeforeItsHeaderIsNamedByWhatCame) {
    struct Case {
        const char* name;
        std::string sent;  // before the caster closes or falls silent
        bool silent;       // falls silent instead of closing
        std::string named;
    };
    const Case cases[] = {
        {"closed with no answer", "", false, "Connection closed with no answer"},
        {"silent with no answer", "", true, "No answer within 1 s"},
        {"closed in the middle of the header", "HTTP/1.1 200 OK\r\nContent-Ty", false,
         "Connection closed after 27 bytes of an unfinished header: HTTP/1.1 200 OK"},
        {"a header that never ends", "HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\n", true,
         "No more of the answer for 1 s after 42 bytes of an unfinished header: HTTP/1.1 200 OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCaster caster([&c](TestCaster& k, int fd, int) {
            k.ReadRequest(fd);
            if (!c.sent.empty()) TestCaster::SendAll(fd, c.sent);
            // Silent: held open, unanswered, until the client gives up on it.
            if (c.silent) k.DrainUntil(fd, 60000, [] { return false; });
        });
        TfrmNTRIPSettings* w = Create();
        w->NtripClient->ReceiveTimeoutMs = 1000;
        w->NtripClient->ReconnectIntervalMs = 60000;
        PointAt(w, caster.Port());
        w->btnConnect->click();
        ASSERT_TRUE(WaitFor([&] { return w->NtripClient->ReconnectPending(); }, 30000));
        EXPECT_TRUE(HasLog(w, QString::fromStdString(c.named))) << w->LogLines().join("\n").toStdString();
        EXPECT_FALSE(HasLog(w, "Connection closed")) << "named, not only said to be closed";
        w->btnConnect->click();
        Destroy();
    }
}

}  // namespace
