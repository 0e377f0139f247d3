/*
 * Performs one blocking GET and sorts its result into a response. Fetch refuses a bad URL or an
 * already raised cancel flag before it touches libcurl, then sets up a handle whose callbacks
 * share one Transfer on its stack. OnBody gathers the body under the cap and OnProgress watches
 * the flag; either can stop the transfer, and Fetch turns the resulting curl code into a short
 * error text.
 */
#include "platform/HttpsGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace nvs {
namespace {

// State the callbacks reach through their user pointer. It borrows the response and the flag, so
// both must outlive curl_easy_perform.
struct Transfer {
    HttpsResponse* response;
    std::size_t maxBody;
    bool tooLarge = false;
    const std::atomic<bool>* cancel;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // The cap itself is already too much: with a cap of 1000, a body of 999 bytes passes and one
    // of 1000 is refused. The chunk that would reach it is not stored.
    if (t->response->body.size() + n >= t->maxBody) {
        t->tooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    t->response->body.insert(t->response->body.end(), data, data + n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // A nonzero return makes libcurl give up with CURLE_ABORTED_BY_CALLBACK, reported as
    // "cancelled".
    return (t->cancel != nullptr && t->cancel->load()) ? 1 : 0;
}

void GlobalInit() {
    // curl_global_init is not thread-safe in every libcurl build: run it exactly once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpsResponse HttpsGet::Fetch(const HttpsRequest& request) {
    HttpsResponse response;
    if (request.url.rfind("https://", 0) != 0) {
        response.error = "bad url";
        return response;
    }
    if (request.cancel != nullptr && request.cancel->load()) {
        response.error = "cancelled";
        return response;
    }
    GlobalInit();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        response.error = "no curl handle";
        return response;
    }
    Transfer transfer{&response, request.maxBodyBytes, false, request.cancel};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for DNS time-outs
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
    if (!request.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.transferTimeoutMs);
    // Refuses a too long body by its announced length; one less than the cap matches the test in
    // OnBody, which also covers bodies of unannounced length.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes) - 1);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // Progress is off by default, and OnProgress would then never be called.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Read before the result is judged, so a transfer that fails after its headers still reports
    // its status.
    response.status = status;
    if (rc == CURLE_OK) {
        // An HTTP error such as 404 also ends up here; callers must check status too.
        response.ok = true;
        return response;
    }
    // What arrived before the failure is dropped, so a failed response never carries part of a
    // body.
    response.body.clear();
    switch (rc) {
        case CURLE_OPERATION_TIMEDOUT:
            response.timedOut = true;
            response.error = "timeout";
            break;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            response.error = "connect";
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            response.error = "tls";
            break;
        case CURLE_FILESIZE_EXCEEDED:
            response.error = "too large";
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            response.error = "cancelled";
            break;
        case CURLE_PARTIAL_FILE:
            response.error = "incomplete";
            break;
        case CURLE_WRITE_ERROR:
            // OnBody's refusal reaches us as a plain write error; the flag tells it apart from
            // others.
            response.error = transfer.tooLarge ? "too large" : curl_easy_strerror(rc);
            break;
        default:
            response.error = curl_easy_strerror(rc);
            break;
    }
    return response;
}

}  // namespace nvs
