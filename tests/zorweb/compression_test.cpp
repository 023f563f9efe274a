// Compression: the page's files in each coding a request accepts, each
// the file itself once decoded, and a reload answered with a 304; the stream
// compressed (permessage-deflate) as the browser's offer allows, a
// compressed session showing what a plain one shows for a fraction of the
// bytes, each message using what the ones before it sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server_limits.h"
#include "support/cases.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/vt_screen.h"
#include "support/web_client.h"
#include "zorweb/zorweb_process.h"

namespace zor::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kHost = "127.0.0.1";
constexpr int kCompressedFrame = 0x40;  // RSV1 of a frame's first byte

// `bytes` decoded by the coding's own tool; "(not decoded)" when the tool
// finds them damaged (a wrong check sum or length, say).
std::string Decoded(const std::string& coding, const std::string& bytes) {
    const ScratchFolder scratch("zorweb-coded");
    const std::filesystem::path file = scratch.Path() / "coded";
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string command = std::string(coding == "br" ? ZOR_BROTLI : ZOR_GZIP) + " -dc " + file.string();
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        if (::pclose(pipe) != 0) out = "(not decoded)";
    }
    return out;
}

std::string Field(const HttpReply& reply, const std::string& name) {
    const auto found = reply.headers.find(name);
    return found == reply.headers.end() ? "" : found->second;
}

TEST(ZorwebPage, EachFileIsItselfInEveryCodingAndAReloadCostsA304) {
    ZorwebProcess server;
    const unsigned short port = server.Port();
    const char* paths[] = {"/", "/zorweb.js", "/favicon.svg", "/app.js", "/xterm.js", "/xterm.css", "/addon-canvas.js"};
    struct Case {
        const char* accept;
        const char* coding;  // Content-Encoding of the answer; empty: none
    };
    const std::vector<Case> cases = {
        {"gzip, deflate, br", "br"}, {"gzip, deflate", "gzip"}, {"br;q=0.5, gzip", "gzip"},
        {"identity", ""},            {"deflate", ""},
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const HttpReply plain = HttpRequest(kHost, port, "GET", path);
        ASSERT_EQ(plain.status, 200);
        EXPECT_EQ(Field(plain, "content-encoding"), "");
        EXPECT_EQ(Field(plain, "vary"), "Accept-Encoding");
        std::vector<std::string> etags;
        ForEachCase(cases, &Case::accept, [&](const Case& c) {
            const Headers accept = {{"Accept-Encoding", c.accept}};
            const HttpReply reply = HttpRequest(kHost, port, "GET", path, accept);
            ASSERT_EQ(reply.status, 200);
            EXPECT_EQ(Field(reply, "content-encoding"), c.coding);
            EXPECT_EQ(Field(reply, "vary"), "Accept-Encoding");
            const std::string decoded = *c.coding ? Decoded(c.coding, reply.body) : reply.body;
            EXPECT_TRUE(decoded == plain.body) << decoded.size() << " bytes decoded, " << plain.body.size() << " plain";
            if (*c.coding) {
                EXPECT_LT(reply.body.size(), plain.body.size());
            }
            // A strong tag, each coding's own: the same for the same bytes.
            const std::string etag = Field(reply, "etag");
            ASSERT_GE(etag.size(), 3u);
            EXPECT_EQ(etag.front(), '"');
            EXPECT_EQ(etag == Field(plain, "etag"), !*c.coding);
            etags.push_back(etag);
            // The copy the browser holds: 304, nothing sent again; another
            // coding's copy, or one in the list with others, as it says.
            for (const auto& [ifNoneMatch, status] : std::vector<std::pair<std::string, int>>{
                     {etag, 304}, {"W/" + etag, 304}, {"\"other\", " + etag, 304}, {"\"other\"", 200}}) {
                SCOPED_TRACE(ifNoneMatch);
                Headers conditional = accept;
                conditional.emplace_back("If-None-Match", ifNoneMatch);
                const HttpReply again = HttpRequest(kHost, port, "GET", path, conditional);
                EXPECT_EQ(again.status, status);
                EXPECT_EQ(Field(again, "etag"), etag);
                EXPECT_EQ(Field(again, "vary"), "Accept-Encoding");
                if (status == 304) {
                    EXPECT_TRUE(again.body.empty());
                    EXPECT_EQ(Field(again, "content-length"), std::to_string(reply.body.size()));
                    EXPECT_EQ(Field(again, "content-encoding"), c.coding);
                }
            }
            // HEAD: the length of what GET sends.
            const HttpReply head = HttpRequest(kHost, port, "HEAD", path, accept);
            EXPECT_EQ(head.status, 200);
            EXPECT_EQ(Field(head, "content-length"), std::to_string(reply.body.size()));
        });
        // Three codings, three tags.
        std::sort(etags.begin(), etags.end());
        EXPECT_EQ(std::unique(etags.begin(), etags.end()) - etags.begin(), 3);
    }
}

// The offline page's files, read from their folder at start: gzipped then
// where that is smaller (there is no Brotli for them), served as the page's
// own are, its policy and the single file's download name kept.
TEST(ZorwebOfflineSite, EachFileGoesGzippedWhereThatIsSmaller) {
    const ScratchFolder scratch("zorweb-offline-coded");
    const std::filesystem::path& site = scratch.Path();
    std::string page = "<!DOCTYPE html><title>offline</title>";
    for (int i = 0; i < 200; ++i) page += "<button data-key=\"F" + std::to_string(i % 12) + "\">F</button>\n";
    std::string noise;
    for (unsigned x = 1; noise.size() < 4096;) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 23));
    struct File {
        const char* name;
        std::string body;
        bool gzipped;
    };
    const std::vector<File> files = {
        {"index.html", page, true},
        {"zorhelp-offline.html", page + "<p>one file</p>", true},
        {"zorhelp.wasm", noise, false},
        {"config.js", "x", false},
    };
    for (const File& f : files) std::ofstream(site / f.name, std::ios::binary) << f.body;
    ZorwebProcess server({"--offline", site.string()});
    const unsigned short port = server.Port();
    ForEachCase(files, &File::name, [&](const File& f) {
        const std::string path = std::string("/offline/") + f.name;
        const HttpReply plain = HttpRequest(kHost, port, "GET", path);
        ASSERT_EQ(plain.status, 200);
        EXPECT_TRUE(plain.body == f.body);
        EXPECT_EQ(Field(plain, "content-encoding"), "");
        EXPECT_EQ(Field(plain, "vary"), f.gzipped ? "Accept-Encoding" : "");
        const HttpReply reply = HttpRequest(kHost, port, "GET", path, {{"Accept-Encoding", "gzip, deflate, br"}});
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(Field(reply, "content-encoding"), f.gzipped ? "gzip" : "");
        EXPECT_TRUE((f.gzipped ? Decoded("gzip", reply.body) : reply.body) == f.body);
        if (f.gzipped) {
            EXPECT_LT(reply.body.size(), f.body.size() / 4);
        }
        EXPECT_EQ(Field(reply, "etag") == Field(plain, "etag"), !f.gzipped);
        EXPECT_NE(Field(reply, "content-security-policy").find("'wasm-unsafe-eval'"), std::string::npos);
        EXPECT_EQ(Field(reply, "content-disposition").empty(), std::string_view(f.name) != "zorhelp-offline.html");
        const HttpReply again = HttpRequest(kHost, port, "GET", path,
                                            {{"Accept-Encoding", "gzip"}, {"If-None-Match", Field(reply, "etag")}});
        EXPECT_EQ(again.status, 304);
        EXPECT_TRUE(again.body.empty());
    });
}

// The gzip copies the build writes beside the site's files (NAME.gz): served
// as they are for their files, never under their own names; a copy that is
// not its file's (the file edited after the build) is passed over and the
// file gzipped at start.
TEST(ZorwebOfflineSite, TheBuildsGzipCopiesAreServedForTheirFilesOnly) {
    const ScratchFolder scratch("zorweb-offline-built");
    const std::filesystem::path& site = scratch.Path();
    std::string page = "<!DOCTYPE html><title>offline</title>";
    for (int i = 0; i < 200; ++i) page += "<p class=\"key\">F" + std::to_string(i % 12) + "</p>\n";
    const std::string settings = "self.ZOR_CONFIG = {\"passwordHash\": \"\"};\n" + page;
    // gzip keeps the file's name in its header: no copy zorweb makes itself.
    const auto gzipped = [&](const std::string& name, const std::string& body) {
        WriteBytes(site / name, body);
        const std::string command = std::string(ZOR_GZIP) + " -9k '" + (site / name).string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadBytes(site / (name + ".gz"));
    };
    const std::string builtPage = gzipped("index.html", page);
    gzipped("config.js", "self.ZOR_CONFIG = {\"passwordHash\": \"$6$old\"};\n" + page);
    WriteBytes(site / "config.js", settings);  // edited after the build
    gzipped("orphan.js", page);
    std::filesystem::remove(site / "orphan.js");
    ZorwebProcess server({"--offline", site.string()});
    const Headers gzip = {{"Accept-Encoding", "gzip"}};

    const HttpReply built = HttpRequest(kHost, server.Port(), "GET", "/offline/index.html", gzip);
    EXPECT_EQ(Field(built, "content-encoding"), "gzip");
    EXPECT_TRUE(built.body == builtPage) << built.body.size() << " bytes, the build's copy " << builtPage.size();
    const HttpReply edited = HttpRequest(kHost, server.Port(), "GET", "/offline/config.js", gzip);
    EXPECT_EQ(Field(edited, "content-encoding"), "gzip");
    EXPECT_TRUE(Decoded("gzip", edited.body) == settings);
    for (const char* copy : {"/offline/index.html.gz", "/offline/config.js.gz", "/offline/orphan.js.gz",
                             "/offline/orphan.js"}) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(HttpRequest(kHost, server.Port(), "GET", copy, gzip).status, 404);
    }
}

TEST(ZorwebCompression, IsAgreedAsTheBrowsersOfferAllows) {
    const web::Limits limits;
    const std::string serverBits = "; server_max_window_bits=" + std::to_string(limits.deflateWindowBits);
    const std::string browserBits = "; client_max_window_bits=" + std::to_string(limits.inflateWindowBits);
    struct Case {
        const char* what;
        const char* offer;  // nullptr: no Sec-WebSocket-Extensions
        std::string agreed;  // the answer's Sec-WebSocket-Extensions; empty: none, plain frames
    };
    const std::vector<Case> cases = {
        {"no offer", nullptr, ""},
        {"Chromium's and Safari's offer: the browser's window made small", "permessage-deflate; client_max_window_bits",
         "permessage-deflate; client_no_context_takeover" + serverBits + browserBits},
        {"Firefox's offer, which leaves the browser's window as it is", "permessage-deflate",
         "permessage-deflate; client_no_context_takeover" + serverBits},
        {"a browser asking for a smaller window of ours",
         "permessage-deflate; server_max_window_bits=10; client_max_window_bits",
         "permessage-deflate; client_no_context_takeover; server_max_window_bits=10" + browserBits},
        {"a browser that keeps no history between our messages",
         "permessage-deflate; server_no_context_takeover; client_max_window_bits",
         "permessage-deflate; server_no_context_takeover; client_no_context_takeover" + serverBits + browserBits},
        {"another extension", "x-webkit-deflate-frame", ""},
        {"a window beyond what deflate has", "permessage-deflate; client_max_window_bits=99", ""},
        {"a parameter the extension does not have", "permessage-deflate; dictionary=1", ""},
    };
    ZorwebProcess server({"--sessions-per-minute", "100"});
    ForEachCase(cases, &Case::what, [&](const Case& c) {
        const Headers headers =
            c.offer ? Upgrade(server.Port(), "Sec-WebSocket-Extensions", c.offer) : Upgrade(server.Port());
        const UpgradeReply reply = RawUpgrade(kHost, server.Port(), headers);
        ASSERT_EQ(reply.status, 101);
        const auto agreed = reply.headers.find("sec-websocket-extensions");
        EXPECT_EQ(agreed == reply.headers.end() ? "" : agreed->second, c.agreed);
        // The first message, the title screen, is compressed exactly when the
        // extension was agreed.
        ASSERT_GE(reply.firstFrameByte, 0);
        EXPECT_EQ((reply.firstFrameByte & kCompressedFrame) != 0, !c.agreed.empty()) << reply.firstFrameByte;
    });
    EXPECT_TRUE(server.WaitForNoChildren());
}

// Every cell of two screens alike, glyph and attributes.
std::vector<std::string> CellDifferences(const VtScreen& a, const VtScreen& b) {
    std::vector<std::string> out;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const VtCell& x = a.At(column, row);
            const VtCell& y = b.At(column, row);
            if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg || x.bold != y.bold || x.blink != y.blink ||
                x.reverse != y.reverse)
                out.push_back(std::to_string(column) + "," + std::to_string(row) + ": '" + x.ch + "' and '" + y.ch +
                              "'");
        }
    return out;
}

TEST(ZorwebCompression, ACompressedSessionShowsWhatAPlainOneShowsInAFractionOfTheBytes) {
    constexpr int kMoves = 10;
    ZorwebProcess server({"--sessions-per-minute", "100"});
    struct Run {
        bool offer = false;
        VtScreen screen;
        std::uint64_t moveBytes = 0;
    };
    Run runs[2];
    runs[1].offer = true;
    for (Run& run : runs) {
        SCOPED_TRACE(run.offer ? "compressed" : "plain");
        WebClient client;
        if (run.offer) client.OfferCompression();
        ASSERT_EQ(client.Connect(kHost, server.Port()), 101);
        EXPECT_EQ(client.Compressed(), run.offer);
        VtScreen& screen = run.screen;
        ASSERT_TRUE(LogIn(client, screen)) << screen.Dump();
        ASSERT_TRUE(ReadUntil(client, screen, [](const VtScreen& s) {
            return s.Row(25).find("Consulta aos procedimentos") != std::string::npos;
        })) << screen.Dump();
        // The bar moved down and back, the same two frames again and again.
        const std::uint64_t before = client.BytesReceived();
        for (int move = 0; move < kMoves; ++move) {
            ASSERT_TRUE(client.SendText("\x1b[B"));
            ASSERT_TRUE(ReadUntil(client, screen, [](const VtScreen& s) {
                return s.Row(25).find("Apresentacao da tabela") != std::string::npos;
            })) << screen.Dump();
            ASSERT_TRUE(client.SendText("\x1b[A"));
            ASSERT_TRUE(ReadUntil(client, screen, [](const VtScreen& s) {
                return s.Row(25).find("Consulta aos procedimentos") != std::string::npos;
            })) << screen.Dump();
        }
        run.moveBytes = client.BytesReceived() - before;
        ASSERT_TRUE(client.SendText("\x03"));
        EXPECT_EQ(ReadToEnd(client, screen).exitCode, 255);
    }
    EXPECT_EQ(CellDifferences(runs[0].screen, runs[1].screen), std::vector<std::string>{});
    // Each move repeats what the history holds: a few bytes, against the
    // whole frame when the history was forgotten after every message.
    EXPECT_GT(runs[0].moveBytes, 0u);
    EXPECT_LT(runs[1].moveBytes * 4, runs[0].moveBytes)
        << "plain " << runs[0].moveBytes << " bytes, compressed " << runs[1].moveBytes;
    EXPECT_TRUE(server.WaitForNoChildren());
    EXPECT_NE(server.Log().find(" s, compressed (program ended)"), std::string::npos) << server.Log();
}

}  // namespace
}  // namespace zor::testing
