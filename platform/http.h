// HTTP requests of the plug-in: the release manifest into a text, the updater program into a
// file, and the diagnostic POST. Every call blocks the calling thread, never longer than its
// time-outs allow; only http and https URLs are fetched, also after a redirect, an https request
// is never redirected to plain http, and certificates and host names are always verified.
#pragma once

#include <string>

namespace tavren::platform {

// How long each phase of one request may take, in milliseconds. A phase that waits longer ends
// the request as failed.
struct HttpTimeouts {
    int resolveMs = 0; // name resolution
    int connectMs = 0; // connection, with the TLS handshake
    int sendMs = 0;    // sending the request
    int receiveMs = 0; // waiting for the response and for each part of its body
};

// [ui-thread, any thread] GET of a release manifest: resolve, connect, send and receive 2 s each,
// 8 s in all, caches bypassed. True when the status is 200 and the body is non-empty and at most
// 1 MiB; body then holds it (it is left alone on failure).
bool httpGetText(const std::string& url, std::string& body);

// [ui-thread, any thread] GET of the updater program into the file at path, created or truncated
// once the status is 200 and written exactly as received. Resolve and connect 4 s each, send and
// receive 10 s each, slower than 16 KiB/s for 10 s or longer than 120 s in all fails, as does a
// body past 256 MiB. True when the status is 200, the file could be written and it holds more
// than 1024 bytes. What was written stays on disk also on failure.
bool httpGetFile(const std::string& url, const std::string& path);

// [any thread] POST of body with the extra request header lines headers (each "Name: value"
// followed by "\r\n"), with the given time-outs (their sum bounds the whole request). The
// response body is read and dropped. Returns the final status code, or 0 when no response came.
int httpPost(const std::string& url, const std::string& body, const std::string& headers,
             const HttpTimeouts& timeouts);

} // namespace tavren::platform
