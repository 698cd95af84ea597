#include "platform/http.h"

#include "platform/http_limits.h"
#include "platform/http_test_trust.h"
#include "platform/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

namespace tavren::platform {

namespace {

#if defined(TAVREN_FAULT_HOOKS)
std::mutex testAuthorityMutex;
std::string testAuthority;

std::string currentTestAuthority() {
    std::lock_guard<std::mutex> lock(testAuthorityMutex);
    return testAuthority;
}
#endif

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

bool globalInit() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

long seconds(std::uint64_t ms) {
    return std::max(1L, static_cast<long>((ms + 999) / 1000));
}

// curl bounds a slow transfer only by its rate. Without a rate of its own, a request that hears
// nothing for as long as its send or receive phase may wait fails, as a time-out would end it.
void limitSlowTransfer(CURL* h, const HttpLimits& limits) {
    const HttpTimeouts& t = limits.timeouts;
    const bool rated = limits.minBytesPerSecond > 0;
    const long bytesPerSecond = rated ? static_cast<long>(limits.minBytesPerSecond) : 1L;
    const long windowSeconds =
        rated ? seconds(limits.minRateWindowMs)
              : seconds(static_cast<std::uint64_t>(std::max({t.sendMs, t.receiveMs, 0})));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, bytesPerSecond);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, windowSeconds);
}

// Where the body of the final response goes: a text, a file opened once a 200 is known, or
// nowhere.
struct Sink {
    CURL* handle = nullptr;
    std::string* text = nullptr;
    const std::string* filePath = nullptr;
    std::FILE* file = nullptr;
    bool fileFailed = false;
    curl_off_t limit = 0;
    curl_off_t received = 0;
    std::uint64_t written = 0;

    long status() const {
        long code = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    bool openFile() {
        if (file == nullptr && !fileFailed) {
            file = std::fopen(filePath->c_str(), "wb");
            fileFailed = file == nullptr;
        }
        return file != nullptr;
    }
};

size_t receiveBody(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const size_t bytes = size * count;
    sink.received += static_cast<curl_off_t>(bytes);
    if (sink.limit > 0 && sink.received > sink.limit) return 0; // ends the transfer as failed
    if (sink.status() != 200) return bytes;
    if (sink.text != nullptr) {
        sink.text->append(data, bytes);
    } else if (sink.filePath != nullptr) {
        if (!sink.openFile()) return 0;
        const size_t done = std::fwrite(data, 1, bytes, sink.file);
        sink.written += done;
        if (done != bytes) return 0;
    }
    return bytes;
}

HeaderList headerList(const std::string& lines, bool bypassCaches) {
    curl_slist* list = nullptr;
    auto add = [&list](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
    };
    if (bypassCaches) {
        add("Cache-Control: no-cache");
        add("Pragma: no-cache");
    }
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find("\r\n", start);
        if (end == std::string::npos) end = lines.size();
        if (end > start) add(lines.substr(start, end - start));
        start = end + 2;
    }
    // No waiting for a "100 Continue" that a small server may never send.
    add("Expect:");
    return HeaderList(list);
}

// One request on its own handle. Returns the final status (0 when no response came); ok tells
// whether the transfer ran to its end.
long perform(const std::string& url, const HttpLimits& limits, Sink& sink,
             const std::string* postBody, const std::string& headers, bool& ok) {
    ok = false;
    UrlParts parts;
    if (!splitUrl(url, parts) || !globalInit()) return 0;
    CurlHandle handle(curl_easy_init());
    if (!handle) return 0;
    CURL* h = handle.get();
    sink.handle = h;
    const std::string joined = joinUrl(parts);
    const HeaderList list = headerList(headers, limits.bypassCaches);

    curl_easy_setopt(h, CURLOPT_URL, joined.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may not leave http(s), and an https request never goes on over plain http.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, parts.secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(kHttpRedirectLimit));
    // The host owns the process's signals; a resolver time-out must not raise one.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kHttpUserAgent);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
#if defined(TAVREN_FAULT_HOOKS)
    const std::string authority = currentTestAuthority();
    if (!authority.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, authority.c_str());
#endif
    const HttpTimeouts& t = limits.timeouts;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.resolveMs + t.connectMs));
    limitSlowTransfer(h, limits);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalMs));
    if (limits.bodyLimitBytes > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(limits.bodyLimitBytes));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (postBody != nullptr) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, postBody->c_str());
    }

    ok = curl_easy_perform(h) == CURLE_OK;
    return sink.status();
}

} // namespace

bool httpGetText(const std::string& url, std::string& body) {
    std::string received;
    Sink sink;
    sink.text = &received;
    sink.limit = static_cast<curl_off_t>(manifestLimits().bodyLimitBytes);
    bool ok = false;
    const long status = perform(url, manifestLimits(), sink, nullptr, {}, ok);
    if (!ok || status != 200 || received.empty()) return false;
    body = std::move(received);
    return true;
}

bool httpGetFile(const std::string& url, const std::string& path) {
    Sink sink;
    sink.filePath = &path;
    sink.limit = static_cast<curl_off_t>(downloadLimits().bodyLimitBytes);
    bool ok = false;
    const long status = perform(url, downloadLimits(), sink, nullptr, {}, ok);
    // A 200 with an empty body still leaves the (empty) file behind.
    if (status == 200 && sink.file == nullptr) sink.openFile();
    bool closed = true;
    if (sink.file != nullptr) closed = std::fclose(sink.file) == 0;
    return ok && status == 200 && closed && !sink.fileFailed && sink.written > 1024;
}

int httpPost(const std::string& url, const std::string& body, const std::string& headers,
             const HttpTimeouts& timeouts) {
    Sink sink;
    bool ok = false;
    const long status = perform(url, postLimits(timeouts), sink, &body, headers, ok);
    return static_cast<int>(status);
}

#if defined(TAVREN_FAULT_HOOKS)
void trustTestAuthority(const std::string& path) {
    std::lock_guard<std::mutex> lock(testAuthorityMutex);
    testAuthority = path;
}
#endif

} // namespace tavren::platform
