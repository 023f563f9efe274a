// The text-line reader on any bytes and any line length, against a model of
// what callers rely on: a line runs to a carriage return (a line feed right
// after it belongs to the line end) or a Ctrl-Z; at most the line length is
// kept and the rest skipped; at the end of the data and at a Ctrl-Z lines are
// empty and AtFileEnd is true. One input in sixteen is read a second time
// after a long line, so that its bytes straddle the reader's 64 KiB buffer.
#include <array>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/files.h"

namespace {

struct Model {
    const std::string& data;
    std::size_t pos = 0;
    bool AtEnd() const { return pos >= data.size() || data[pos] == 26; }
    std::string Read(std::size_t max) {
        std::string line;
        while (!AtEnd()) {
            const char c = data[pos++];
            if (c == '\r') {
                if (pos < data.size() && data[pos] == '\n') ++pos;
                break;
            }
            if (line.size() < max) line.push_back(c);
        }
        return line;
    }
};

// Reads the content through the reader and the model side by side.
void Check(const std::string& content, std::size_t max) {
    using namespace zor;
    fuzz::WriteScratchFile("t.dat", content);
    TextFile file;
    OpenTextFile(file, "T.DAT");
    Model model{content};
    std::string line = "not yet read";
    std::size_t lines = 0;
    for (;;) {
        ZOR_REQUIRE(AtFileEnd(file) == model.AtEnd());
        if (model.AtEnd()) break;
        ReadFileLine(file, line, max);
        ZOR_REQUIRE(line == model.Read(max));
        ZOR_REQUIRE(++lines <= content.size());
    }
    for (int i = 0; i < 2; ++i) {
        ReadFileLine(file, line, max);
        ZOR_REQUIRE(line.empty() && AtFileEnd(file));
    }
    // Opening again starts from the beginning.
    OpenTextFile(file, "t.dat");
    Model again{content};
    ReadFileLine(file, line, max);
    ZOR_REQUIRE(line == again.Read(max));
    CloseFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    zor::fuzz::EnterScratchDirectory();
    static constexpr std::array<std::size_t, 8> kLengths{{0, 1, 2, 4, 50, 70, 255, 300}};
    const std::size_t max = kLengths[data[0] & 7];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    Check(rest, max);
    if ((size + data[size - 1]) % 16 == 0)
        Check(std::string(65536 - 4 + (data[0] >> 6), 'x') + "\r" + rest, max);
    return 0;
}
