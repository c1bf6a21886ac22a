#pragma once
// One HTTP request and its answer, for the lobby's JSON calls (libcurl, opened when first needed).
// It blocks for at most the timeout: call it from a worker, never from a frame.
#include <string>
#include <vector>

namespace fb::net {

struct HttpRequest {
    std::string method = "GET";       ///< GET, POST, PUT
    std::string url;                  ///< http:// or https://
    std::vector<std::string> headers; ///< "Name: value"; they may hold secrets and are never logged
    std::string body;                 ///< sent as application/json when not empty
    std::string caFile;               ///< https: authorities to check against; empty: the system's
    int timeoutSeconds = 10;
};

struct HttpResponse {
    long status = 0;     ///< 0: no answer (then `error` says why)
    std::string body;
    std::string error;
};

/// Sends it; https:// checks the server's certificate and name. Answers past 64 KiB are cut off
/// and count as a failure.
HttpResponse httpRequest(const HttpRequest& request);

}  // namespace fb::net
