// What the server picks from what a request asks: a file's coding by
// Accept-Encoding, a cached copy by If-None-Match, and the window a browser
// keeps what it compresses to.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "negotiation.h"
#include "support/cases.h"

namespace zor::web {
namespace {

using C = ContentCoding;

// Each row pairs a header with the codings a file has. The highest weight wins, and a name without
// q weighs 1. At equal weights Brotli comes before gzip and gzip before identity. A malformed
// element is dropped by itself, and the rest of the list still counts.
TEST(ZorwebNegotiation, AFileGoesInTheCodingTheRequestWeighsHighest) {
    // The first flag is gzip and the second Brotli, so swapping them would turn gzipOnly into a
    // file that has Brotli alone.
    const Codings both{true, true};
    const Codings gzipOnly{true, false};
    const Codings none{};
    struct Case {
        const char* what;
        // An absent header and an empty one are separate inputs, so the row keeps them apart,
        // though both end in identity.
        std::optional<std::string> accept;
        Codings available;
        C coding;
    };
    // In "gzip;q=0.4, identity" the bare identity weighs 1 and beats 0.4, while in "gzip;q=0.001"
    // identity is not named and loses even to that. In "gzip, *;q=0" the star reaches only codings
    // not named, so Brotli is refused and gzip stays at 1.
    const std::vector<Case> cases = {
        {"no Accept-Encoding", std::nullopt, both, C::Identity},
        {"an empty one: identity alone", "", both, C::Identity},
        {"a browser's", "gzip, deflate, br", both, C::Brotli},
        {"a browser's, the file without Brotli", "gzip, deflate, br", gzipOnly, C::Gzip},
        {"a browser's, the file only as it is", "gzip, deflate, br", none, C::Identity},
        {"gzip alone", "gzip", both, C::Gzip},
        {"names in any case", "GZip", both, C::Gzip},
        {"x-gzip is gzip", "x-gzip", both, C::Gzip},
        {"deflate, which no file has", "deflate", both, C::Identity},
        {"gzip weighed above Brotli", "br;q=0.5, gzip;q=0.8", both, C::Gzip},
        {"Brotli weighed above gzip, with blanks", "gzip ; q=0.5 , br ; q=0.9", both, C::Brotli},
        {"Brotli refused", "br;q=0, gzip", both, C::Gzip},
        {"both refused", "br;q=0, gzip;q=0", both, C::Identity},
        {"identity weighed above gzip", "gzip;q=0.4, identity", both, C::Identity},
        {"gzip at the weight identity has: the smaller", "gzip;q=0.5, identity;q=0.5", both, C::Gzip},
        {"identity unnamed comes after a coding of any weight", "gzip;q=0.001", both, C::Gzip},
        {"* takes in every coding", "*", both, C::Brotli},
        {"* refused, gzip named", "gzip, *;q=0", both, C::Gzip},
        {"nothing acceptable: as it is", "identity;q=0, *;q=0", both, C::Identity},
        {"identity refused, gzip named", "identity;q=0, gzip;q=0.2", both, C::Gzip},
        {"a coding named twice: the first counts", "gzip;q=0, gzip;q=1", both, C::Identity},
        {"q of three decimals", "gzip;q=0.125, br;q=0.124", both, C::Gzip},
        {"q above 1 is malformed and ignored", "br;q=2, gzip", both, C::Gzip},
        {"q of four decimals is malformed", "br;q=0.1234, gzip;q=0.1", both, C::Gzip},
        {"q not a number", "br;q=x", both, C::Identity},
        {"other parameters ignored", "br;level=5", both, C::Brotli},
        {"a parameter without a value is malformed", "br;q, gzip", both, C::Gzip},
        {"an empty parameter is no parameter", "gzip;", both, C::Gzip},
        {"empty elements are none", ", ,gzip,", both, C::Gzip},
    };
    zor::testing::ForEachCase(cases, &Case::what, [](const Case& c) {
        // The view points into the row's own string, which outlives the call; an absent header
        // must stay nullopt, since dereferencing it would be undefined.
        const std::optional<std::string_view> accept =
            c.accept ? std::optional<std::string_view>(*c.accept) : std::nullopt;
        EXPECT_EQ(ChooseCoding(accept, c.available), c.coding);
    });
}

TEST(ZorwebNegotiation, IfNoneMatchNamesTheTagOrAll) {
    // The quotes are part of the tag, which is why the bare 3f2a9c below does not match.
    const std::string etag = "\"3f2a9c\"";
    struct Case {
        std::string ifNoneMatch;
        bool matches;
    };
    // Tags are compared whole and by case, after an upper-case W/ is taken off. A comma inside
    // quotes does not split the list: "a,b" is one tag, and the one after it is still found.
    const std::vector<Case> cases = {
        {"\"3f2a9c\"", true},
        {"W/\"3f2a9c\"", true},
        {"*", true},
        {"\"aaaa\", \"3f2a9c\"", true},
        {"\"aaaa\",\"3f2a9c\"", true},
        {"\"a,b\", \"3f2a9c\"", true},
        {"\"3f2a9c-gzip\"", false},
        {"\"3F2A9C\"", false},
        {"3f2a9c", false},
        {"\"3f2a9c", false},
        {"", false},
        {"\"aaaa\"", false},
        {"w/\"3f2a9c\"", false},
    };
    zor::testing::ForEachCase(cases, &Case::ifNoneMatch,
                              [&](const Case& c) { EXPECT_EQ(ETagMatches(c.ifNoneMatch, etag), c.matches); });
}

TEST(ZorwebNegotiation, TheBrowsersWindowIsMadeSmallWhereItsOfferLetsUs) {
    const Limits limits;
    struct Case {
        const char* offer;
        // The window as a power of two: 15 bits are 32768 bytes, the largest deflate has.
        int bits;
    };
    // Without client_max_window_bits the browser's window cannot be limited, so 15 is expected.
    // The row offering 12 expects the server's own limit instead, which presumes a limit no
    // greater than 12. An unknown extension is skipped, but of two permessage-deflate offers the
    // first decides, hence 15 in the last row.
    const std::vector<Case> cases = {
        {"permessage-deflate; client_max_window_bits", limits.inflateWindowBits},
        {"permessage-deflate; client_max_window_bits=12", limits.inflateWindowBits},
        {"permessage-deflate; CLIENT_MAX_WINDOW_BITS", limits.inflateWindowBits},
        {"permessage-deflate", 15},
        {"permessage-deflate; server_max_window_bits=10", 15},
        {"x-webkit-deflate-frame, permessage-deflate; client_max_window_bits", limits.inflateWindowBits},
        {"permessage-deflate, permessage-deflate; client_max_window_bits", 15},
    };
    zor::testing::ForEachCase(cases, &Case::offer,
                              [&](const Case& c) { EXPECT_EQ(BrowserWindowBits(c.offer, limits), c.bits); });
}

}  // namespace
}  // namespace zor::web
