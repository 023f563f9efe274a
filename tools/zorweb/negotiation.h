// What the server sends as the request asks for it: which content coding of
// a file (Accept-Encoding), whether the copy a browser holds is still the
// file (If-None-Match), and how much the compression of a session's stream
// may make the server hold for what the browser sends.
#pragma once

#include <optional>
#include <string_view>

#include "server_limits.h"

namespace zor::web {

enum class ContentCoding { Identity, Gzip, Brotli };

// The name of a coding in Content-Encoding; empty for identity.
std::string_view CodingName(ContentCoding coding);

// The codings a file has beside identity, which it always has.
struct Codings {
    bool gzip = false;
    bool brotli = false;
};

// The coding to send a file in: of those it has, the one Accept-Encoding
// weighs highest (q-values honoured, "*" for codings it does not name, a
// coding of weight 0 refused), Brotli before gzip before identity at equal
// weight. Identity unnamed still goes, after every coding named; with no
// Accept-Encoding, or nothing acceptable, the file goes as it is.
ContentCoding ChooseCoding(std::optional<std::string_view> acceptEncoding, Codings available);

// Whether If-None-Match names `etag` (or is "*"), compared as RFC 9110 has
// it for this header: a weak tag matches the strong one of the same value.
bool ETagMatches(std::string_view ifNoneMatch, std::string_view etag);

// The window the browser is asked to keep what it compresses to, in bits:
// the small one of `limits` when its permessage-deflate offer lets the
// server name one (it carries client_max_window_bits), else the full 15
// that an offer without it means.
int BrowserWindowBits(std::string_view extensionOffer, const Limits& limits);

}  // namespace zor::web
