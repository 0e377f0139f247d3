// The mount point the surveyor chose stays chosen. A caster on 127.0.0.1 answers every request
// for the stored mount point with its source table (the base is down for maintenance): the
// window made as start-up makes it connects to the stored mount point, says the caster does not
// offer it now, keeps it, tries it again under the reconnect rule, and saves it at the end;
// no correction byte of another base reaches the receiver. A source table the user fetches
// fills the list and leaves the chosen mount point chosen.
#include "NtripWindowFixture.h"
#include "platform/SharedPort.h"
#include "support/PtyPort.h"

#include <QComboBox>
#include <QPushButton>

using namespace nvs;
using namespace nvs::test;

namespace {

const char* kTwoOtherBases =
    "SOURCETABLE 200 OK\r\nServer: test\r\nContent-Type: text/plain\r\n\r\n"
    "STR;NEARBASE;Istanbul;RTCM 3.2;1006(1);2;GPS;NET;TUR;41.00;29.00;1;0;sNTRIP;none;B;N;9600;\r\n"
    "STR;OTHER;Valparaiso;RTCM 3.2;1006(1);2;GPS;NET;CHL;-33.00;-71.00;0;0;sNTRIP;none;B;N;9600;\r\n"
    "ENDSOURCETABLE\r\n";

TEST_F(NtripWindowTest, ASourceTableForTheStoredMountPointIsARefusalAndTheMountPointStays) {
    std::mutex requestsLock;
    std::vector<std::string> requests;
    TestCaster caster([&](TestCaster& k, int fd, int) {
        const std::string request = k.ReadRequest(fd);
        {
            std::lock_guard<std::mutex> lock(requestsLock);
            requests.push_back(request.substr(0, request.find("\r\n")));
        }
        TestCaster::SendAll(fd, kTwoOtherBases);
    });
    const auto asked = [&] {
        std::lock_guard<std::mutex> lock(requestsLock);
        return requests;
    };
    StoreSettings("[NTRIP]\nServer=127.0.0.1\nPort=" + QByteArray::number(caster.Port()) +
                  "\nUsername=user\nPassword=secret\nMountPoint=FARBASE\nAutoConnect=1\n");
    ReceiverPty receiver;
    TfrmNTRIPSettings* w = Create();
    w->NtripClient->ReconnectIntervalMs = 200;
    w->SetGpsSerialPort(std::make_shared<SharedPort>(receiver.slave), "COM4");
    w->SetVesselPosition(41.0, 29.0, 20.0);

    // The start-up connection, refused, and the reconnect rule's attempts after it.
    ASSERT_TRUE(WaitFor([&] { return asked().size() >= 3; }, 30000)) << asked().size() << " requests";
    for (const std::string& r : asked()) EXPECT_EQ(r, "GET /FARBASE HTTP/1.0") << "always the stored mount point";
    EXPECT_TRUE(HasLog(w, "The caster does not offer FARBASE now (2 mount points offered)"))
        << w->LogLines().join("\n").toStdString();
    EXPECT_FALSE(HasLog(w, "Found 2 mount points")) << "no list came that the user asked for";
    ASSERT_EQ(w->boxMountpoint->count(), 1);
    EXPECT_EQ(w->boxMountpoint->currentText(), "FARBASE");
    EXPECT_EQ(w->NtripClient->MountPoint, "FARBASE");
    EXPECT_EQ(w->NtripClient->BytesReceived(), 0);
    EXPECT_EQ(receiver.ReadMaster(), "") << "nothing of another base reaches the receiver";

    // The user asks for the list: it is filled, and the chosen mount point stays chosen.
    w->NtripClient->Disconnect();
    w->btnFetchSources->click();
    ASSERT_TRUE(WaitFor([&] { return HasLog(w, "Found 2 mount points"); }, 30000));
    EXPECT_EQ(asked().back(), "GET / HTTP/1.0");
    EXPECT_EQ(w->boxMountpoint->currentText(), "FARBASE");
    EXPECT_NE(w->boxMountpoint->findText("NEARBASE"), -1);
    EXPECT_NE(w->boxMountpoint->findText("OTHER"), -1);

    // The window goes with the program: the stored mount point is the one the surveyor chose.
    Destroy();
    EXPECT_EQ(OnDisk().ReadString("NTRIP", "MountPoint", ""), "FARBASE");
}

}  // namespace
