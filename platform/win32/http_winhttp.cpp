/*
 * Runs blocking HTTP requests over WinHTTP and hands back a text, a file or just a status. The get
 * and post calls build a Sink that says where the body goes, pick their limits and pass both to
 * perform, which sends the request, checks the status and feeds the body to the sink piece by
 * piece. Success has two parts, the status and bodyComplete, because a response can begin with 200
 * and still be cut off by a limit or a lost connection. The two getters check both; the post
 * returns the status alone.
 */
#include "platform/http.h"

#include "platform/http_limits.h"
#include "platform/http_test_trust.h"
#include "platform/url.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tavren::platform {

namespace {

// The updater program is read in larger pieces than a manifest or a response that is dropped.
constexpr DWORD kTextReadChunk = 4096;
constexpr DWORD kFileReadChunk = 65536;

// Closes a WinHTTP handle at scope end. Copying is deleted because two copies would close the same
// handle twice.
struct Handle {
    HINTERNET h = nullptr;
    explicit Handle(HINTERNET handle) : h(handle) {}
    ~Handle() {
        if (h != nullptr) WinHttpCloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// Widens byte by byte without decoding UTF-8. The cast through unsigned char keeps byte 0xE9 at
// 0x00E9; a signed char would be sign-extended to 0xFFE9.
std::wstring widen(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

// Where the body goes: a text, a file opened once the status is known to be 200, or nowhere.
struct Sink {
    std::string* text = nullptr;
    const std::string* filePath = nullptr;
    std::FILE* file = nullptr;
    bool fileFailed = false;
    std::uint64_t written = 0;

    // Runs once the status has been accepted, since "wb" empties an existing file: an error
    // response leaves the old file untouched.
    bool prepare() {
        if (text != nullptr) text->clear();
        if (filePath != nullptr) {
            file = std::fopen(filePath->c_str(), "wb");
            fileFailed = file == nullptr;
        }
        return !fileFailed;
    }

    // A short write, as on a full disk, returns false and makes perform stop with the body
    // incomplete.
    bool take(const char* data, DWORD size) {
        if (text != nullptr) text->append(data, size);
        if (file != nullptr) {
            const std::size_t done = std::fwrite(data, 1, size, file);
            written += done;
            if (done != size) return false;
        }
        return true;
    }

    // fclose writes out what is still buffered, so its failure means lost data and counts as a
    // failed download. With no file open there is nothing to lose and the result is true.
    bool close() {
        if (file == nullptr) return true;
        const bool ok = std::fclose(file) == 0;
        file = nullptr;
        return ok;
    }
};

// One request on its own session. WinHTTP bounds each phase; the overall deadline and the
// slowest acceptable rate are checked between reads. Returns the status (0 when no response
// came); bodyComplete tells whether the whole body arrived within the limits.
DWORD perform(const std::string& url, const HttpLimits& limits, Sink& sink, const wchar_t* verb,
              const std::string* postBody, const std::string& headers, bool& bodyComplete) {
    // Cleared first, so that each early return below reads as an incomplete body.
    bodyComplete = false;
    const std::uint64_t start = GetTickCount64();
    UrlParts parts;
    if (!splitUrl(url, parts)) return 0;
    std::string host = parts.host;
    // Takes the brackets off an IPv6 literal: "[::1]" has five characters, and substr(1, 3) leaves
    // "::1".
    if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);

    // The three handles are declared in the order session, connection, request, so they are closed
    // in the reverse order, children before parents.
    Handle session(WinHttpOpen(widen(kHttpUserAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (session.h == nullptr) return 0;
    const HttpTimeouts& t = limits.timeouts;
    if (!WinHttpSetTimeouts(session.h, t.resolveMs, t.connectMs, t.sendMs, t.receiveMs)) return 0;
    Handle connection(
        WinHttpConnect(session.h, widen(host).c_str(), static_cast<INTERNET_PORT>(parts.port), 0));
    if (connection.h == nullptr) return 0;
    DWORD flags = parts.secure ? WINHTTP_FLAG_SECURE : 0;
    if (limits.bypassCaches) flags |= WINHTTP_FLAG_REFRESH;
    Handle request(WinHttpOpenRequest(connection.h, verb, widen(parts.pathAndQuery).c_str(),
                                      nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      flags));
    if (request.h == nullptr) return 0;

    // WinHttpSetTimeouts does not bound the wait for the response's headers everywhere; this
    // does.
    DWORD value = static_cast<DWORD>(t.receiveMs);
    WinHttpSetOption(request.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &value, sizeof value);
    value = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &value, sizeof value);
    value = static_cast<DWORD>(kHttpRedirectLimit);
    WinHttpSetOption(request.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &value, sizeof value);

    const std::wstring extraHeaders = widen(headers);
    LPVOID body = postBody != nullptr ? const_cast<char*>(postBody->data()) : nullptr;
    const DWORD bodySize = postBody != nullptr ? static_cast<DWORD>(postBody->size()) : 0;
    // The length -1 tells WinHTTP to measure the zero-terminated headers itself.
    if (!WinHttpSendRequest(
            request.h, extraHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extraHeaders.c_str(),
            extraHeaders.empty() ? 0 : static_cast<DWORD>(-1L), body, bodySize, bodySize, 0) ||
        !WinHttpReceiveResponse(request.h, nullptr))
        return 0;

    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                             WINHTTP_NO_HEADER_INDEX))
        return 0;
    // A caller that wants the body gets nothing from an error page. A sink without a target, as in
    // httpPost, goes on to read and drop the body whatever the status.
    if (status != 200 && (sink.text != nullptr || sink.filePath != nullptr)) return status;
    if (!sink.prepare()) return status;

    const DWORD readChunk = sink.filePath != nullptr ? kFileReadChunk : kTextReadChunk;
    std::string chunk(readChunk, '\0');
    std::uint64_t total = 0;
    std::uint64_t windowStart = GetTickCount64();
    std::uint64_t windowBytes = 0;
    for (;;) {
        const std::uint64_t now = GetTickCount64();
        // The clock started before the connection was made, so connecting and waiting for headers
        // use up the same allowance. With totalMs 30000 and 28000 gone, the next read may wait
        // 2000 ms, or receiveMs if that is less. Zero turns the deadline off.
        if (limits.totalMs > 0) {
            if (now - start >= limits.totalMs) return status;
            // No read may outlast the overall deadline by more than a moment.
            DWORD left = static_cast<DWORD>(
                std::min<std::uint64_t>(limits.totalMs - (now - start), t.receiveMs));
            WinHttpSetOption(request.h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &left, sizeof left);
        }
        if (limits.minBytesPerSecond > 0 && now - windowStart >= limits.minRateWindowMs) {
            // Compares without dividing: 4000 bytes in a window of 5000 ms against a minimum of
            // 1000 per second gives 4000000 < 5000000, so the transfer is given up. Otherwise a
            // new window starts, and an early fast stretch cannot hide a later stall.
            if (windowBytes * 1000 < limits.minBytesPerSecond * (now - windowStart)) return status;
            windowStart = now;
            windowBytes = 0;
        }
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.h, &available)) return status;
        if (available == 0) break;
        DWORD read = 0;
        if (!WinHttpReadData(request.h, chunk.data(), std::min<DWORD>(available, readChunk), &read))
            return status;
        if (read == 0) break;
        total += read;
        windowBytes += read;
        // Checked before the sink sees the piece, so no more than the limit is ever stored.
        if (limits.bodyLimitBytes > 0 && total > limits.bodyLimitBytes) return status;
        if (!sink.take(chunk.data(), read)) return status;
    }
    bodyComplete = true;
    return status;
}

} // namespace

// The text is collected apart and moved over at the end, so body keeps its old value on failure.
// An empty response counts as failure.
bool httpGetText(const std::string& url, std::string& body) {
    std::string received;
    Sink sink;
    sink.text = &received;
    bool complete = false;
    const DWORD status = perform(url, manifestLimits(), sink, L"GET", nullptr, {}, complete);
    if (!complete || status != 200 || received.empty()) return false;
    body = std::move(received);
    return true;
}

// The sink is closed before the result is judged, whatever perform returned. A body of 1024 bytes
// or fewer is refused even when it arrived whole. After a failure the file may hold a partial
// body, so callers must go by the result.
bool httpGetFile(const std::string& url, const std::string& path) {
    Sink sink;
    sink.filePath = &path;
    bool complete = false;
    const DWORD status = perform(url, downloadLimits(), sink, L"GET", nullptr, {}, complete);
    const bool closed = sink.close();
    return complete && status == 200 && closed && !sink.fileFailed && sink.written > 1024;
}

// Returns 0 when no response came, otherwise the status, even if reading the response body was cut
// short.
int httpPost(const std::string& url, const std::string& body, const std::string& headers,
             const HttpTimeouts& timeouts) {
    Sink sink;
    bool complete = false;
    const DWORD status =
        perform(url, postLimits(timeouts), sink, L"POST", &body, headers, complete);
    return static_cast<int>(status);
}

#if defined(TAVREN_FAULT_HOOKS)
// Windows trusts what its certificate store holds; tests add their authority there.
void trustTestAuthority(const std::string&) {}
#endif

} // namespace tavren::platform
