/*
 * Runs one blocking HTTP exchange through libcurl, whose functions are reached by a table loaded
 * at run time. Each call makes its own curl handle and header list, gathers the answer through a
 * write callback, and frees both before returning. An HTTP status such as 404 still counts as an
 * answer, so callers must check the status as well as the error.
 */
#include "platform/net/HttpClient.h"

#include <algorithm>

#include "platform/services/LateLibraries.h"

namespace fb::net {
namespace {

constexpr size_t kMaxAnswerBytes = 64 * 1024;

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::string*>(user);
    const size_t n = size * count;
    // 65,000 bytes held plus 536 new ones just fit; 537 would not.
    if (out->size() + n > kMaxAnswerBytes) return 0;  // curl stops with a write error
    out->append(data, n);
    return n;
}

}  // namespace

HttpResponse httpRequest(const HttpRequest& request) {
    HttpResponse response;
    const late::Curl* lib = late::curl();
    CURL* curl = lib ? lib->easy_init() : nullptr;
    if (!curl) {
        response.error = "libcurl cannot be loaded";
        return response;
    }
    char error[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    for (const std::string& h : request.headers) headers = lib->slist_append(headers, h.c_str());
    headers = lib->slist_append(headers, "Accept: application/json");
    if (!request.body.empty()) headers = lib->slist_append(headers, "Content-Type: application/json");
    lib->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) lib->easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (!request.body.empty() || request.method != "GET") {
        // curl keeps this pointer instead of copying, so the body must stay alive until
        // easy_perform returns.
        lib->easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    // A timeout of 0 would mean no limit to curl, hence the floor of one second.
    lib->easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(std::max(1, request.timeoutSeconds)));
    const CURLcode rc = lib->easy_perform(curl);
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    lib->slist_free_all(headers);
    lib->easy_cleanup(curl);
    // A status may already have arrived before the transfer failed, as with an oversized 200
    // answer, so it is reset to 0.
    if (rc != CURLE_OK) {
        response.status = 0;
        response.error = error[0] ? error : lib->easy_strerror(rc);
    }
    return response;
}

}  // namespace fb::net
