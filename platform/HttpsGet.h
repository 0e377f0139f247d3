#pragma once
// One HTTPS GET with libcurl, bounded in every direction: a connect time-out (TCP and TLS
// handshake), a transfer time-out for the whole exchange, a cap on the body size, and a flag
// another thread can raise to abandon the transfer at once. Only https:// URLs are fetched
// and certificate and host-name verification are always on; a test (or a site with its own
// certificate authority) may name the CA file to trust instead of the default bundle.
// Redirects are not followed: the caller sees the 3xx status. Safe to call from any thread;
// each call uses its own handle.
#include <atomic>
#include <string>
#include <vector>

namespace nvs {

struct HttpsRequest {
    std::string url;                      // must start with "https://"
    std::string userAgent;                // empty: no User-Agent header
    std::string caFile;                   // empty: the system's default CA bundle
    long connectTimeoutMs = 5000;
    long transferTimeoutMs = 15000;
    std::size_t maxBodyBytes = std::size_t(1) << 20;  // a body reaching this size is refused
    const std::atomic<bool>* cancel = nullptr;        // raised: the transfer stops soon
};

struct HttpsResponse {
    // True when a complete response arrived (any status) within the limits.
    bool ok = false;
    long status = 0;  // HTTP status code, 0 when none was received
    std::vector<unsigned char> body;
    // Why ok is false: "timeout", "connect", "tls", "too large", "cancelled", "incomplete",
    // "bad url" or libcurl's own text.
    std::string error;
    bool timedOut = false;
};

class HttpsGet {
public:
    static HttpsResponse Fetch(const HttpsRequest& request);
};

}  // namespace nvs
