// Every limit zorweb keeps: how much one client, one session and the server
// as a whole may hold, send and take, and how long each wait lasts. The
// command line fills the first ones; the rest are fixed here, and nowhere
// else in the server is a limit written as a number.
#pragma once

#include <chrono>
#include <cstddef>

namespace zor::web {

struct Limits {
    // Sessions: at most `maxSessions` at once (--max-sessions), at most
    // `sessionsPerAddress` of them held by one address (--sessions-per-address),
    // at most `sessionsPerWindow` new ones from one address in any
    // `startWindow` (--sessions-per-minute), each ended after `idleTimeout`
    // without a key (--idle-timeout). An IPv6 address counts as its /64.
    int maxSessions = 64;
    int sessionsPerAddress = 8;
    int sessionsPerWindow = 6;
    std::chrono::seconds startWindow{60};
    std::chrono::seconds idleTimeout{900};

    // HTTP: the server holds at most MaxConnections() connections, one
    // address at most `connectionsPerAddress` of them (a trusted proxy's count
    // only towards the whole); a newcomer over either takes the place of the
    // oldest connection still waiting for its request, and is turned away
    // only when there is none. A request's header and body are read within
    // `headerTimeout`, its response written within `requestTimeout`, the
    // header and body no bigger than these.
    int connectionsPerSession = 4;
    int spareConnections = 64;
    std::size_t connectionsPerAddress = 16;
    std::chrono::seconds headerTimeout{10};
    std::chrono::seconds requestTimeout{30};
    std::size_t headerBytes = 8192;
    std::size_t bodyBytes = 4096;
    // After a failed accept (out of descriptors, say) the next one waits this
    // long, rather than coming at once and for ever.
    std::chrono::milliseconds acceptRetry{100};

    // WebSocket: the handshake within `handshakeTimeout`; a browser silent
    // for `silenceTimeout` is pinged, then dropped; messages of at most
    // `messageBytes`, a burst of `messagesPerSecond`, then as many a second.
    std::chrono::seconds handshakeTimeout{10};
    std::chrono::seconds silenceTimeout{60};
    std::size_t messageBytes = 4096;
    double messagesPerSecond = 200;
    // What a browser sends is read at `keyBytesPerSecond` after a burst of
    // `keyBurstBytes`: every frame on the wire, pings, pongs and
    // continuations too, and apart from that the keys the program is given.
    // Typing and a paste of a few kilobytes pass at once; more is slowed.
    double keyBytesPerSecond = 2048;
    double keyBurstBytes = 16384;

    // Passwords the programs refused, counted for the whole server: once
    // `refusalsPerWindow` come within `refusalWindow`, new sessions wait,
    // `firstPasswordWait` at first and twice as long after each further
    // refusal, up to `longestPasswordWait`; one starts per wait until the
    // longest wait and a window more have passed without a refusal.
    int refusalsPerWindow = 10;
    std::chrono::seconds refusalWindow{60};
    std::chrono::seconds firstPasswordWait{10};
    std::chrono::seconds longestPasswordWait{320};

    // The log: refusals are counted per address and reason and written once
    // per `logInterval`, at most `logLinesPerInterval` lines of them, from at
    // most `logAddressesKept` addresses (the rest summed up).
    std::chrono::seconds logInterval{60};
    std::size_t logLinesPerInterval = 10;
    std::size_t logAddressesKept = 1000;

    // Compression (permessage-deflate, when the browser offers it): the
    // program's output is compressed with a history of 2^deflateWindowBits
    // bytes, at memory level deflateMemoryLevel and effort deflateLevel,
    // which costs a session 2^(bits + 2) + 2^(level + 9) bytes beside the
    // compressor's fixed 13 kB; the browser must keep what it sends to a
    // window of 2^inflateWindowBits bytes, or the stream goes uncompressed.
    int deflateWindowBits = 13;
    int deflateMemoryLevel = 1;
    int deflateLevel = 3;
    int inflateWindowBits = 9;
    // A compressed message goes out in frames of at most this many bytes,
    // each compressed into a buffer of this size that the session keeps.
    std::size_t compressedFrameBytes = 1024;

    // The program: its output read this much at a time, which is all that a
    // read of a pseudo-terminal's master side gives at once (Linux hands on at
    // most 4095 bytes a read, what its line discipline holds), so a larger
    // buffer would only sit idle in every session; after a hang-up it has
    // `hangUpGrace` to save and end before SIGKILL, which at shutdown it has
    // `killGrace` to take effect; once it has ended, what it wrote last is
    // read for at most `drainAfterExit`.
    std::size_t outputBytes = 4096;
    std::chrono::seconds hangUpGrace{10};
    std::chrono::seconds killGrace{2};
    std::chrono::seconds drainAfterExit{2};

    // Connections the server holds at most.
    std::size_t MaxConnections() const {
        return static_cast<std::size_t>(connectionsPerSession) * static_cast<std::size_t>(maxSessions) +
               static_cast<std::size_t>(spareConnections);
    }

    bool operator==(const Limits&) const = default;
};

}  // namespace zor::web
