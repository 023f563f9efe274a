// The key decoder on any byte stream a terminal could send, fed in pieces at
// any times, with any sequences a terminal description could declare: every
// key it gives is one a PC keyboard has, or a mouse report at a cell (column
// and row from 1); it never holds more than its queue; and whatever came
// before, once a pending sequence has settled it decodes a fresh arrow key
// and a letter again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "device/key_decoder.h"

namespace {

using zor::KeyEvent;

constexpr std::array<std::uint8_t, 23> kScanCodes{
    {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134, 72, 80, 75, 77, 71, 79, 73, 81, 82, 83, 15}};

bool IsPcKey(const KeyEvent& k) {
    if (k.IsMouse()) return k.ch == 0 && k.scan == 0 && !k.isBreak && k.column >= 1 && k.row >= 1;
    if (k.isBreak) return k.ch == 0 && k.scan == 0;
    if (k.ch == 0) return std::find(kScanCodes.begin(), kScanCodes.end(), k.scan) != kScanCodes.end();
    return k.scan == 0 && k.ch != 3 && k.ch != 10 && k.ch != 127;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    zor::KeyDecoder decoder(data[0] % 64);
    zor::Millis now = 0;
    std::optional<KeyEvent> upKey = KeyEvent::Extended(72);
    std::size_t i = 1;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    auto take = [&](int most) {
        for (int n = 0; n < most; ++n) {
            const std::optional<KeyEvent> key = decoder.Take(now);
            if (!key) break;
            ZOR_REQUIRE(IsPcKey(*key));
        }
    };
    while (i < size) {
        const std::uint8_t op = next();
        const std::uint8_t arg = next();
        switch (op % 4) {
            case 0: {
                std::string bytes;
                for (int n = arg % 24; n > 0 && i < size; --n) bytes.push_back(static_cast<char>(next()));
                decoder.Feed(bytes, now);
                if (std::optional<zor::Millis> due = decoder.PendingDeadline())
                    ZOR_REQUIRE(*due <= now + data[0] % 64);
                break;
            }
            case 1:
                now += arg;
                decoder.Expire(now);
                break;
            case 2: take(arg % 80); break;
            default: {
                std::string bytes;
                for (int n = arg % 8; n > 0 && i < size; --n) bytes.push_back(static_cast<char>(next()));
                const KeyEvent key = (arg & 0x80) != 0
                                         ? KeyEvent::Char(13)
                                         : KeyEvent::Extended(kScanCodes[next() % kScanCodes.size()]);
                if (decoder.AddSequence(bytes, key) && bytes == "\x1b[A") upKey = key;
                break;
            }
        }
    }
    // Settle, empty the queue: at most the queue's size and a break wait.
    now += 20000;
    int left = 0;
    while (decoder.Take(now)) ZOR_REQUIRE(++left <= static_cast<int>(zor::KeyDecoder::kMaxQueuedKeys) + 1);
    ZOR_REQUIRE(!decoder.HasKey() && !decoder.PendingDeadline());
    decoder.Feed("\x1b[Aa", now);
    ZOR_REQUIRE(decoder.Take(now) == upKey);
    ZOR_REQUIRE(decoder.Take(now) == KeyEvent::Char('a'));
    ZOR_REQUIRE(!decoder.Take(now));
    return 0;
}
