#include "negotiation.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>

#include <algorithm>
#include <array>

#include "http_text.h"

namespace zor::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

constexpr int kMalformed = -2;

// A qvalue in thousandths, "0" to "1.000"; kMalformed otherwise.
int Weight(std::string_view text) {
    if (text.empty() || (text[0] != '0' && text[0] != '1')) return kMalformed;
    int weight = (text[0] - '0') * 1000;
    if (text.size() == 1) return weight;
    if (text[1] != '.' || text.size() > 5) return kMalformed;
    int scale = 100;
    for (const char c : text.substr(2)) {
        if (c < '0' || c > '9') return kMalformed;
        weight += (c - '0') * scale;
        scale /= 10;
    }
    return weight > 1000 ? kMalformed : weight;
}

// Calls `each` with every piece of `text` between `separator`s, trimmed.
template <typename Each>
void ForEachPiece(std::string_view text, char separator, Each each) {
    for (;;) {
        const std::size_t end = text.find(separator);
        each(Trimmed(text.substr(0, end)));
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

// The weight of an element of Accept-Encoding, "coding *(; name=value)",
// from its parameters: q's, 1 without it, kMalformed for a parameter
// without a value or a q that is no qvalue.
int ElementWeight(std::string_view parameters) {
    int weight = 1000;
    ForEachPiece(parameters, ';', [&](std::string_view parameter) {
        if (parameter.empty() || weight == kMalformed) return;
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) {
            weight = kMalformed;
            return;
        }
        if (beast::iequals(Trimmed(parameter.substr(0, equals)), "q"))
            weight = Weight(Trimmed(parameter.substr(equals + 1)));
    });
    return weight;
}

}  // namespace

std::string_view CodingName(ContentCoding coding) {
    switch (coding) {
    case ContentCoding::Gzip:
        return "gzip";
    case ContentCoding::Brotli:
        return "br";
    case ContentCoding::Identity:
        break;
    }
    return "";
}

ContentCoding ChooseCoding(std::optional<std::string_view> acceptEncoding, Codings available) {
    if (!acceptEncoding) return ContentCoding::Identity;
    // Weights in thousandths by coding, as ContentCoding numbers them; -1
    // for a coding the header does not name.
    constexpr int kUnnamed = -1;
    std::array<int, 3> weights = {kUnnamed, kUnnamed, kUnnamed};
    int anyOther = kUnnamed;
    ForEachPiece(*acceptEncoding, ',', [&](std::string_view element) {
        const std::size_t semicolon = element.find(';');
        const std::string_view name = Trimmed(element.substr(0, semicolon));
        const int weight = semicolon == std::string_view::npos ? 1000 : ElementWeight(element.substr(semicolon + 1));
        if (weight == kMalformed || name.empty()) return;
        int* slot = nullptr;
        if (beast::iequals(name, "identity")) slot = &weights[0];
        else if (beast::iequals(name, "gzip") || beast::iequals(name, "x-gzip")) slot = &weights[1];
        else if (beast::iequals(name, "br")) slot = &weights[2];
        else if (name == "*") slot = &anyOther;
        if (slot && *slot == kUnnamed) *slot = weight;
    });
    for (int& weight : weights)
        if (weight == kUnnamed) weight = anyOther;
    // Identity unnamed, and not refused by "*;q=0", is still acceptable, after
    // everything named.
    const bool identityAcceptable = weights[0] != 0;
    const bool has[3] = {true, available.gzip, available.brotli};
    ContentCoding best = ContentCoding::Identity;
    int bestWeight = identityAcceptable ? std::max(weights[0], 0) : -1;
    for (const ContentCoding coding : {ContentCoding::Gzip, ContentCoding::Brotli}) {
        const int weight = weights[static_cast<int>(coding)];
        if (has[static_cast<int>(coding)] && weight > 0 && weight >= bestWeight) {
            best = coding;
            bestWeight = weight;
        }
    }
    return best;
}

bool ETagMatches(std::string_view ifNoneMatch, std::string_view etag) {
    std::string_view rest = ifNoneMatch;
    for (;;) {
        while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t' || rest[0] == ',')) rest.remove_prefix(1);
        if (rest.empty()) return false;
        if (rest[0] == '*') return true;
        if (rest.starts_with("W/")) rest.remove_prefix(2);
        if (rest.empty() || rest[0] != '"') return false;
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return false;
        if (rest.substr(0, close + 1) == etag) return true;
        rest.remove_prefix(close + 1);
    }
}

int BrowserWindowBits(std::string_view extensionOffer, const Limits& limits) {
    constexpr int kFullWindow = 15;
    // Read as Beast reads the offer it answers.
    for (const auto& extension : http::ext_list(extensionOffer)) {
        if (!beast::iequals(extension.first, "permessage-deflate")) continue;
        // The first offer of the extension is the one taken.
        for (const auto& param : extension.second)
            if (beast::iequals(param.first, "client_max_window_bits")) return limits.inflateWindowBits;
        return kFullWindow;
    }
    return limits.inflateWindowBits;
}

}  // namespace zor::web
