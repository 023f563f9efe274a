/*
 * Turns a filled Results into the Markdown report, working out the ratios, shares and verdicts on
 * the way. WriteReport builds the whole text in one string, with sections 7 and 8 coming from
 * WebLoadSection and OfflinePageSection, and writes it at the end. Those two return complete
 * sections with their own headings, because main also prints them alone for --web and --offline.
 * The benchmarks must have run before, as nothing is measured here; only the description of the
 * machine is read at the time of writing.
 */
#include "report.h"

#include "sessions.h"
#include "web_load.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace zor::bench {
namespace {

// Rounds to the given number of decimals: 12.34 with one decimal gives 12.3. With 0 decimals the
// point is left out too.
std::string Fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Commas go in from the right, so the positions still to come do not shift: 1234567 becomes
// 1234,567 and then 1,234,567. The loop ends before position 0, so 100000 gets no comma in front.
// The sign is set aside first and put back last, so it is not counted as a digit.
std::string Thousands(long v) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return (v < 0 ? "-" : "") + digits;
}

std::string Verdict(bool met) {
    return met ? "yes" : "**no**";
}

// The order of the tests decides the wording. Too many bytes against the lower bound is a plain
// no, even when the tenfold saving was out of reach; only a row within 1.5 times the bound can be
// called unreachable.
std::string TerminalVerdict(const TerminalRow& t, double overBound, double underFull) {
    // The row of the whole tour is known by the start of its name and is shown without a verdict,
    // whatever its figures are.
    if (t.interaction.rfind("Whole tour", 0) == 0) return "(no target)";
    if (overBound > 1.5) return Verdict(false);
    if (underFull >= 10) return Verdict(true);
    // Tests whether the bound itself is more than a tenth of the full redraw. With a bound of 300
    // bytes and a redraw of 2,000, 3,000 is more than 2,000, so the row reads as unreachable at
    // 15%.
    if (t.lowerBound * 10 > t.fullRedraw)
        return "**no**, unreachable: the bound is " +
               std::to_string(std::lround(100.0 * static_cast<double>(t.lowerBound) / t.fullRedraw)) +
               "% of a redraw";
    return Verdict(false);
}

// Takes the first line that starts with the key and skips the colon and the space after it. When
// the file cannot be read or has no such line, the loop finds nothing and the answer is unknown.
std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

// Returns only the rows of the machine table; WriteReport writes the heading row in front of them,
// so both must keep two columns.
std::string Machine() {
    struct utsname u {};
    uname(&u);
    char date[64];
    // gmtime is used rather than localtime because the format string prints UTC after the time.
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    // Clang is tested first because it defines __GNUC__ as well and would otherwise be reported as
    // GCC.
    std::string compiler =
#if defined(__clang__)
        "Clang " __clang_version__;
#elif defined(__GNUC__)
        "GCC " __VERSION__;
#else
        "unknown";
#endif
    return "| CPU | " + CpuModel() + " |\n| Cores | " + std::to_string(std::thread::hardware_concurrency()) +
           " |\n| Kernel | " + u.sysname + " " + u.release + " (" + u.machine + ") |\n| Compiler | " +
           compiler + ", release build (-O3) |\n| Date | " + date + " |\n";
}

}  // namespace

namespace {

// Tells an offer from an agreement: with 10 sessions that all agreed the cell says on, with 7 of
// them it says offered, agreed by 7.
std::string Compression(const WebLoadRow& w) {
    if (!w.offered) return "not offered";
    return w.agreed == w.sessions ? "on" : "offered, agreed by " + std::to_string(w.agreed);
}

// Fills the first three columns of both the load table and the wire table, without the outer bars.
// A change here has to be matched in both heading rows.
std::string RowName(const WebLoadRow& w) {
    return w.server + " | " + std::to_string(w.sessions) + " | " + Compression(w);
}

bool IsZorweb(const WebLoadRow& w) { return w.server == "zorweb"; }

// The row of the same load with the other offer, or of the other server.
const WebLoadRow* Matching(const Results& r, const std::string& server, int sessions, bool offered) {
    // The first match wins. The pointer leads into r.webLoad and is null when that load was not
    // run; callers then leave the row out.
    for (const WebLoadRow& w : r.webLoad)
        if (w.server == server && w.sessions == sessions && w.offered == offered) return &w;
    return nullptr;
}

// A dash stands for a ratio whose divisor is zero or negative, so no infinity gets into a table.
std::string Ratio(double a, double b) { return b > 0 ? Fixed(a / b, 2) : "-"; }

}  // namespace

// Only reads the results, so it can be called on a Results that holds nothing but web figures, as
// main does for --web.
std::string WebLoadSection(const Results& r) {
    std::string md = "## 7. zorweb under load\n\n";
    md += "Sessions of zorweb at once over loopback (a Beast client, one io_context run by " +
          std::to_string(kWebLoadClientThreads) + " threads), each a WebSocket to its own program: " +
          r.webLoadScript +
          "; each count run twice, the clients offering permessage-deflate as a browser does and offering "
          "nothing. " + r.rival +
          ". Response is the time from a key sent to the first output frame after it, over every key of every "
          "session but the one that leaves the O&M menu: the program rewrites its catalogue then, waiting for "
          "the disk, so that key is timed apart. An error is a session that could not connect, was refused, "
          "saw a screen other than the one its key leads to, or did not end with exit code 0. CPU over the "
          "timed keys, as a share of one core. Memory is the server's with every session open, less its size "
          "before the first: its resident size (VmRSS), and what it allocated (RssAnon), without the pages "
          "of its program and libraries, which it reads in once for all sessions (about a megabyte), so "
          "that they weigh on the few sessions of a small run; the programs are counted apart (their "
          "resident sum counts shared pages in each, the proportional sum shares them out). Targets: no "
          "error, 99th percentile under 10 ms at " +
          std::to_string(kWebLoadP99TargetSessions) + " sessions, under " + Fixed(kWebLoadPerSessionTargetKb, 0) +
          " kB allocated per session with compression and " + Fixed(kWebLoadPerSessionPlainTargetKb, 0) +
          " kB without.\n\n";
    md +=
        "| Server | Sessions | Compression | Keys timed | Median | 99th percentile | Slowest | Leaving O&M (save), "
        "median / 99th | Errors | Server CPU | Programs' CPU | Server memory, idle / loaded | Per session, "
        "resident / allocated | Programs' memory, resident / proportional | Met |\n";
    md += "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
    for (const WebLoadRow& w : r.webLoad) {
        // A row without a timed key phase is divided by 1 instead of 0.
        const double seconds = w.keyPhaseS > 0 ? w.keyPhaseS : 1;
        // The target follows what the clients offered, not how many sessions agreed on
        // compression.
        const double memoryTarget = w.offered ? kWebLoadPerSessionTargetKb : kWebLoadPerSessionPlainTargetKb;
        // Errors and allocated memory count in every row, but the 99th percentile only at the
        // session count the target names. Other loads can therefore meet their targets with any
        // response time.
        const bool met = w.errors == 0 && w.PerSessionAnonKb() < memoryTarget &&
                         (w.sessions != kWebLoadP99TargetSessions || w.p99Us < kWebLoadP99TargetUs);
        // CPU milliseconds divided by 10 and by seconds give percent of one core: 500 ms over 5 s
        // is 500 / 10 / 5 = 10%. The programs' share can pass 100%, since several of them may run
        // at once.
        md += "| " + RowName(w) + " | " + Thousands(w.keys) + " | " + Fixed(w.medianUs, 0) + " µs | " +
              Fixed(w.p99Us, 0) + " µs | " + Fixed(w.maxUs, 0) + " µs | " + Fixed(w.saveMedianUs, 0) + " / " +
              Fixed(w.saveP99Us, 0) + " µs | " + std::to_string(w.errors) + " | " +
              Fixed(w.serverCpuMs / 10 / seconds, 1) + "% | " + Fixed(w.programsCpuMs / 10 / seconds, 1) + "% | " +
              Thousands(w.serverIdleKb) + " / " + Thousands(w.serverLoadedKb) + " kB | " +
              Fixed(w.PerSessionKb(), 1) + " / " + Fixed(w.PerSessionAnonKb(), 1) + " kB | " +
              Thousands(w.programsRssKb) + " / " + Thousands(w.programsPssKb) + " kB (" +
              std::to_string(w.programs) + " programs) | " + (IsZorweb(w) ? Verdict(met) : "(comparison)") + " |\n";
    }
    md += "\nThe machine's load average (1, 5, 15 minutes) as the runs began: " + r.webLoadMachineLoad +
          "; the client, the server and its programs share the machine's cores.\n\n";

    md += "### On the wire\n\n";
    md += "Bytes from the server as the connections carried them (WebSocket frames, headers included; the "
          "kernel's count of each connection), against what the program wrote (the messages' contents): "
          "per timed key, the interval from it to the next key; per move of the main menu's bar (Down or "
          "Up, after the other menus); and a second of the SAS panel left blinking (" +
          Fixed(kWebLoadBlinkSeconds, 0) + " s of every session parked there). Targets, with compression: a "
          "move under " + Fixed(kWebLoadMoveTargetBytes, 0) + " bytes, the blinking screen under " +
          Fixed(kWebLoadBlinkTargetBytesPerSecond, 0) + " bytes a second.\n\n";
    md += "| Server | Sessions | Compression | A key, on the wire / written | A main-menu move, on the wire / "
          "written | Blinking screen, bytes a second on the wire / written | Met |\n";
    md += "|---|---:|---|---:|---:|---:|---|\n";
    for (const WebLoadRow& w : r.webLoad) {
        // Both limits apply to bytes on the wire, not to what the program wrote. At least one move
        // must have been counted, so a run without any cannot meet the target on an empty figure.
        const bool met = w.wireBytesPerMove < kWebLoadMoveTargetBytes &&
                         w.blinkWireBytesPerSecond < kWebLoadBlinkTargetBytesPerSecond && w.movesCounted > 0;
        md += "| " + RowName(w) + " | " + Fixed(w.wireBytesPerKey, 1) + " / " + Fixed(w.outputBytesPerKey, 1) +
              " | " + Fixed(w.wireBytesPerMove, 1) + " / " + Fixed(w.outputBytesPerMove, 1) + " | " +
              Fixed(w.blinkWireBytesPerSecond, 1) + " / " + Fixed(w.blinkOutputBytesPerSecond, 1) + " | " +
              (IsZorweb(w) && w.offered ? Verdict(met) : "(comparison)") + " |\n";
    }
    md += "\n";

    md += "### What compression costs in response\n\n";
    md += "zorweb's 99th percentile with compression against the same load without, in the same run. Target: "
          "at most " + Fixed(kWebLoadCompressedP99Ratio, 1) + ".\n\n";
    md += "| Sessions | 99th percentile, compressed / plain | Ratio | Median, compressed / plain | Met |\n";
    md += "|---:|---:|---:|---:|---|\n";
    for (const WebLoadRow& w : r.webLoad) {
        // Each compressed zorweb row leads one line of this table; the plain run of the same
        // session count is looked up as its partner.
        if (!IsZorweb(w) || !w.offered) continue;
        const WebLoadRow* plain = Matching(r, w.server, w.sessions, false);
        if (!plain) continue;
        // The verdict multiplies the plain time by the allowed ratio instead of dividing by it,
        // and asks for a plain time above zero, so a partner without timings does not count as
        // met.
        md += "| " + std::to_string(w.sessions) + " | " + Fixed(w.p99Us, 0) + " / " + Fixed(plain->p99Us, 0) +
              " µs | " + Ratio(w.p99Us, plain->p99Us) + " | " + Fixed(w.medianUs, 0) + " / " +
              Fixed(plain->medianUs, 0) + " µs | " +
              Verdict(plain->p99Us > 0 && w.p99Us <= kWebLoadCompressedP99Ratio * plain->p99Us) + " |\n";
    }
    md += "\n";

    md += "### The page\n\n";
    md += "The page as a browser fetches it: the document, each file it names, and what its script fetches "
          "itself, each request accepting gzip, deflate and br; then a reload, each request naming the ETag "
          "it got. Bytes are the answers as the connections carried them, headers included. Target: the "
          "whole page under " + Thousands(kWebLoadPageTargetBytes) + " bytes.\n\n";
    md += "| Server | Requests | Content-Encoding | On the wire | Uncompressed | Reload: 304s, bytes | Met |\n";
    md += "|---|---|---|---:|---:|---:|---|\n";
    for (const PageRow& p : r.pages) {
        std::string paths;
        // Joins the paths with commas, each in backquotes; the separator is left out before the
        // first one.
        for (const std::string& path : p.paths) paths += (paths.empty() ? "" : ", ") + ("`" + path + "`");
        md += "| " + p.server + " | " + std::to_string(p.paths.size()) + ": " + paths + " | " + p.codings +
              " | " + Thousands(p.wireBytes) + " | " + Thousands(p.contentBytes) + " | " +
              std::to_string(p.notModified) + ", " + Thousands(p.reloadWireBytes) + " | " +
              (p.server == "zorweb" ? Verdict(p.wireBytes < kWebLoadPageTargetBytes) : "(comparison)") + " |\n";
    }
    md += "\n";

    bool rival = false;
    // One ttyd row is enough for the comparison to be written; without any, the whole subsection
    // is left out rather than shown as an empty table.
    for (const WebLoadRow& w : r.webLoad) rival = rival || w.server == "ttyd";
    if (rival) {
        md += "### Beside ttyd\n\n";
        md += "zorweb's figures over ttyd's for the same load (below 1: zorweb uses less).\n\n";
        md += "| Sessions | Compression | 99th percentile | Server CPU | Memory per session, allocated | "
              "Bytes a key on the wire | Blinking screen, bytes a second |\n";
        md += "|---:|---|---:|---:|---:|---:|---:|\n";
        for (const WebLoadRow& w : r.webLoad) {
            if (!IsZorweb(w)) continue;
            // The partner must agree in both session count and offer, so compressed runs are set
            // against compressed ones. With 30 µs for zorweb and 60 µs for ttyd the cell reads
            // 0.50.
            const WebLoadRow* t = Matching(r, "ttyd", w.sessions, w.offered);
            if (!t) continue;
            md += "| " + std::to_string(w.sessions) + " | " + (w.offered ? "offered" : "not offered") + " | " +
                  Ratio(w.p99Us, t->p99Us) + " | " + Ratio(w.serverCpuMs, t->serverCpuMs) + " | " +
                  Ratio(w.PerSessionAnonKb(), t->PerSessionAnonKb()) + " | " +
                  Ratio(w.wireBytesPerKey, t->wireBytesPerKey) + " | " +
                  Ratio(w.blinkWireBytesPerSecond, t->blinkWireBytesPerSecond) + " |\n";
        }
        // The pages are taken by position: the first must be zorweb's and the second ttyd's, so
        // the order in which they are added to the results matters.
        if (r.pages.size() >= 2)
            md += "\nThe page: " + Ratio(static_cast<double>(r.pages[0].wireBytes),
                                         static_cast<double>(r.pages[1].wireBytes)) +
                  " of ttyd's bytes on the wire.\n";
        md += "\n";
    }

    // Collected apart from the tables, so the list comes after all of them and nothing is added
    // when every run went well. For each load, programs left running are named before its sampled
    // errors.
    std::string problems;
    for (const WebLoadRow& w : r.webLoad) {
        if (w.programsLeft > 0)
            problems += "- " + w.server + ", " + std::to_string(w.sessions) + " sessions: " +
                        std::to_string(w.programsLeft) + " programs still running after every session had ended.\n";
        for (const std::string& e : w.errorSamples)
            problems += "- " + w.server + ", " + std::to_string(w.sessions) + " sessions: " + e + "\n";
    }
    if (!problems.empty()) md += problems + "\n";
    return md;
}

std::string OfflinePageSection(const Results& r) {
    const OfflinePageFigures& f = r.offline;
    std::string md = "## 8. The offline page\n\n";
    // The reason is worded to follow these words. RunOfflinePageBenchmarks sets it to a text
    // beginning with not measured, and the section then ends here without a table of zeros.
    if (!f.missing.empty()) return md + "The offline page was " + f.missing + ".\n\n";
    md += "The program built for web browsers (`make site`), served by zorweb at /offline/ over loopback and run "
          "in Debian's Chromium, headless (no GPU: the page's canvas is drawn in software), 1280x800. Bytes: "
          "every file the page loads, gzipped at level 9 as a server sends them; the single-file page apart. "
          "Times from navigation, on the page's own clock, to the first frame in its terminal and to the "
          "password prompt there, median (slowest) of runs each in a new browser profile: the first visit, then "
          "the page again from its service worker's cache; beside them the native program's opening to its "
          "prompt in a pseudo-terminal (median of " + std::to_string(f.nativeRuns) + " runs), whose waits take " +
          std::to_string(kOpeningWaits) + " ms. A key to its frame: from the terminal handing the key to the "
          "page's script to the frame it causes parsed in the terminal, at the main menu (Down and Up), against "
          "zorweb's page, whose program runs in the server. CPU: the page's renderer process, all its threads "
          "(the program's among them) as Chromium counts them, at the main menu, against zorweb's page showing "
          "the same menu. Targets: under 300 kB gzipped; the first frame under 200 ms; the prompt within 1.1 "
          "times the native program's; idle CPU near zero (here: within 0.5% of a core of zorweb's page, which "
          "holds nothing of the program).\n\n";
    // How many times the native opening the page takes to reach its prompt: 630 ms against 600 ms
    // gives 1.050. It is set to 0 when there is no native time, to avoid dividing by it.
    const double firstRatio = f.nativePromptMs > 0 ? f.firstPromptMs / f.nativePromptMs : 0;
    const double againRatio = f.nativePromptMs > 0 ? f.againPromptMs / f.nativePromptMs : 0;
    const std::string native = "native opening " + Fixed(f.nativePromptMs, 1) + " ms: ";
    md += "| Figure | Offline page | Comparison | Target | Met |\n|---|---:|---|---|---|\n";
    // The limit is 300,000 bytes, counting a kB as 1,000, and applies to the gzipped total of the
    // separate files. The single-file page is shown beside it but not judged.
    md += "| The page, gzipped (" + std::to_string(f.files.size()) + " files) | " + Thousands(f.totalGzipped) +
          " bytes | the single-file page: " + Thousands(f.singleGzipped) + " bytes gzipped (" +
          Thousands(f.singleBytes) + ") | under 300 kB | " + Verdict(f.totalGzipped < 300'000) + " |\n";
    // The verdict uses the median; the slowest run stands in brackets for information only. The
    // three timing rows below follow the same rule.
    md += "| First frame, first visit | " + Fixed(f.firstFrameMs, 1) + " ms (" + Fixed(f.firstFrameMaxMs, 1) +
          ") | | under 200 ms | " + Verdict(f.firstFrameMs < 200) + " |\n";
    md += "| First frame, again | " + Fixed(f.againFrameMs, 1) + " ms (" + Fixed(f.againFrameMaxMs, 1) +
          ") | | under 200 ms | " + Verdict(f.againFrameMs < 200) + " |\n";
    md += "| Password prompt, first visit | " + Fixed(f.firstPromptMs, 1) + " ms (" + Fixed(f.firstPromptMaxMs, 1) +
          ") | " + native + Fixed(firstRatio, 3) + " x | within 1.1 x | " + Verdict(firstRatio <= 1.1) + " |\n";
    md += "| Password prompt, again | " + Fixed(f.againPromptMs, 1) + " ms (" + Fixed(f.againPromptMaxMs, 1) +
          ") | " + native + Fixed(againRatio, 3) + " x | within 1.1 x | " + Verdict(againRatio <= 1.1) + " |\n";
    md += "| A key to its frame, median / 99th percentile (" + std::to_string(f.keys) + " keys) | " +
          Fixed(f.keyMedianMs, 2) + " / " + Fixed(f.keyP99Ms, 2) + " ms | zorweb's page: " +
          Fixed(f.zorwebKeyMedianMs, 2) + " / " + Fixed(f.zorwebKeyP99Ms, 2) + " ms | (none) | |\n";
    // The shares are fractions of a core, hence the factor of 100 for printing. The verdict looks
    // at the difference from zorweb's page: 0.012 against 0.009 leaves 0.003, which is within
    // 0.005 and so is met.
    md += "| Idle at the main menu, " + std::to_string(f.cpuSeconds) + " s | " + Fixed(f.idleShare * 100, 2) +
          "% of a core | zorweb's page: " + Fixed(f.zorwebIdleShare * 100, 2) + "% | near zero | " +
          Verdict(f.idleShare - f.zorwebIdleShare <= 0.005) + " |\n";
    md += "| The SAS panel, v3 and v5 blinking, " + std::to_string(f.cpuSeconds) + " s | " +
          Fixed(f.blinkShare * 100, 2) + "% of a core | | (none) | |\n\n";
    md += "| File | Bytes | Gzipped |\n|---|---:|---:|\n";
    // Files appear in the order in which the script reported them.
    for (const OfflinePageFigures::File& file : f.files)
        md += "| " + file.name + " | " + Thousands(file.bytes) + " | " + Thousands(file.gzipped) + " |\n";
    md += "\n";
    return md;
}

// Sections are appended in the order they are numbered. Each table's heading row, alignment row
// and data rows must keep the same number of columns.
void WriteReport(const Results& r, const std::string& path) {
    std::string md;
    md += "# Benchmark results\n\n";
    md +=
        "Written by `make bench` (bench/zorbench). Every figure comes from the clock of the process "
        "that measured it, in one run, each beside its comparison.\n\n";
    md += "| Machine | |\n|---|---|\n" + Machine() + "\n";

    md += "## 1. Terminal output\n\n";
    md +=
        "Bytes the terminal received from the real program (TERM=xterm-256color, 80x25, UTF-8) "
        "for each interaction, against the lower bound worked out from the same frames (the glyphs of the "
        "changed cells, the shortest cursor moves between them and the smallest colour changes) and "
        "against drawing every frame whole. Targets: at most 1.5 times the lower bound, at least 10 times "
        "fewer bytes than a full redraw.\n\n";
    md +=
        "| Interaction | Frames | Bytes | Lower bound | Bytes / bound | Full redraw | Redraw / bytes | Met "
        "|\n";
    md += "|---|---:|---:|---:|---:|---:|---:|---|\n";
    for (const TerminalRow& t : r.terminal) {
        // For 120 bytes with a bound of 100 and a redraw of 4,000 these are 1.20 and 33.3, which
        // meets both targets. A missing divisor gives 0: without a bound only the redraw test is
        // left to decide, and without any bytes that test is not passed.
        const double overBound = t.lowerBound > 0 ? static_cast<double>(t.bytes) / t.lowerBound : 0;
        const double underFull = t.bytes > 0 ? static_cast<double>(t.fullRedraw) / t.bytes : 0;
        md += "| " + t.interaction + " | " + std::to_string(t.frames) + " | " + Thousands(t.bytes) + " | " +
              Thousands(t.lowerBound) + " | " + Fixed(overBound, 2) + " | " + Thousands(t.fullRedraw) +
              " | " + Fixed(underFull, 1) + " | " + TerminalVerdict(t, overBound, underFull) + " |\n";
    }
    md +=
        "\nBytes / bound below 1 means the terminal got less than the glyphs of the changed cells: the "
        "screen saver's banner rows are shifted with delete-character, so only the cell that comes round "
        "is written. Where the lower bound itself is more than a tenth of a full redraw (a frame that "
        "changes most of the screen), no output can be ten times smaller than the redraw; such a row is "
        "marked unreachable.\n\n";

    md += "## 2. Idle\n\n";
    // CPU time is in milliseconds here, so dividing by 10 and by the seconds gives percent: 30 ms
    // over 60 s is 0.05%. A run without wall time counts as 0.
    const double idleShare = r.idleWallS > 0 ? r.idleCpuMs / 10.0 / r.idleWallS : 0;
    // The busy loop's CPU time is kept in seconds, unlike the idle figure, so it is multiplied by
    // 100: 5 s of CPU in 5 s is 100%.
    const double busyShare = r.busyWallS > 0 ? r.busyCpuS * 100 / r.busyWallS : 0;
    md +=
        "CPU time of the program at the main menu waiting for a key, against a busy-polling loop of "
        "KeyWaiting on the same terminal device, as many polls as the menu's idle count describes. "
        "Target: at most 0.5% of one core.\n\n";
    md += "| Design | CPU time | Wall time | Share of one core | Met |\n|---|---:|---:|---:|---|\n";
    md += "| Main menu, waiting for a key | " + Fixed(r.idleCpuMs, 3) + " ms | " + Fixed(r.idleWallS, 1) +
          " s | " + Fixed(idleShare, 4) + "% | " + Verdict(idleShare <= 0.5) + " |\n";
    // Same units and same limit as the idle menu, but with a screen that has to be redrawn while
    // it waits.
    const double blinkShare = r.blinkWallS > 0 ? r.blinkCpuMs / 10.0 / r.blinkWallS : 0;
    md += "| SAS panel, blinking LED turned by the program (ZORHELP_BLINK=soft) | " + Fixed(r.blinkCpuMs, 3) +
          " ms | " + Fixed(r.blinkWallS, 1) + " s | " + Fixed(blinkShare, 4) + "% | " + Verdict(blinkShare <= 0.5) +
          " |\n";
    md += "| Busy poll, " + Thousands(r.busyPolls) + " KeyWaiting calls | " + Fixed(r.busyCpuS * 1000, 0) +
          " ms | " + Fixed(r.busyWallS, 2) + " s | " + Fixed(busyShare, 1) + "% | (comparison) |\n\n";
    // With shares of 100% and 0.05% the text says 2,000 times. An idle share of 0 cannot be a
    // divisor, so that case has its own sentence.
    if (idleShare > 0)
        md += "The busy poll uses " + Thousands(std::lround(busyShare / idleShare)) +
              " times the CPU share of the waiting menu.\n\n";
    else
        md += "The waiting menu used no CPU time its clock could see; the busy poll keeps a core busy.\n\n";

    md += "## 3. Paced time\n\n";
    md +=
        "Wall time of the paced sequences run for real in a pseudo-terminal, against the sum of their "
        "fixed waits. Target: at most 1.03.\n\n";
    md += "| Sequence | Wall time | Sum of its waits | Ratio | Met |\n|---|---:|---:|---:|---|\n";
    // The closing row divides the summed wall time by the summed waits, so long sequences weigh
    // more than short ones. With 1,020 over 1,000 ms and 110 over 100 ms the total is 1,130 /
    // 1,100 = 1.0273, which is met although the second row alone is not.
    double wall = 0, waits = 0;
    for (const PacedRow& p : r.paced) {
        const double ratio = p.wallMs / p.waitsMs;
        wall += p.wallMs;
        waits += p.waitsMs;
        md += "| " + p.sequence + " | " + Fixed(p.wallMs, 1) + " ms | " + Fixed(p.waitsMs, 0) + " ms | " +
              Fixed(ratio, 4) + " | " + Verdict(ratio <= 1.03) + " |\n";
    }
    // Without any paced run the waits add up to 0 and the closing row is left out.
    if (waits > 0)
        md += "| All three | " + Fixed(wall, 1) + " ms | " + Fixed(waits, 0) + " ms | " +
              Fixed(wall / waits, 4) + " | " + Verdict(wall / waits <= 1.03) + " |\n";
    md += "\n";

    md += "## 4. Response\n\n";
    md +=
        "From a key written to the pseudo-terminal to the first byte of the frame it causes (the program "
        "writes each frame in one write), against a process that echoes the key straight back. Target: "
        "median under 1 ms.\n\n";
    md +=
        "| Screen | Keys | Median | 99th percentile | Median / echo | Met |\n|---|---:|---:|---:|---:|---|\n";
    // Each median is also given as a multiple of the echo process's, which shows how much of it
    // the terminal path itself takes: 400 µs against 50 µs gives 8.0. The limit of 1000 is 1 ms in
    // microseconds.
    for (const ResponseRow& x : r.response)
        md += "| " + x.screen + " | " + std::to_string(x.samples) + " | " + Fixed(x.medianUs, 0) + " µs | " +
              Fixed(x.p99Us, 0) + " µs | " + Fixed(x.medianUs / r.echoFloor.medianUs, 1) + " | " +
              Verdict(x.medianUs < 1000) + " |\n";
    md += "| " + r.echoFloor.screen + " (comparison) | " + std::to_string(r.echoFloor.samples) + " | " +
          Fixed(r.echoFloor.medianUs, 0) + " µs | " + Fixed(r.echoFloor.p99Us, 0) + " µs | 1.0 | |\n\n";

    md += "## 5. Catalogue scale\n\n";
    md +=
        "Load the procedure file (records in random code order), enumerate the list in order, look up "
        "every code, save; the program's list against a plain singly linked chain walked from its head "
        "for every position and look-up (Google Benchmark, milliseconds per pass). Targets: 100,000 "
        "records cost at most 12 times 10,000, and under 300 ms in all.\n\n";
    md +=
        "| Records | Load | Enumerate | Look up | Save | Program total | Naive chain total | Naive / program "
        "|\n";
    md += "|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    // Rows come in the order of the results, which RunCatalogueBenchmarks leaves sorted by size. A
    // naive total that was projected carries a tilde and the word projected, and its ratio to the
    // program rests on that projection.
    for (const CatalogueRow& c : r.catalogue)
        md += "| " + Thousands(c.records) + " | " + Fixed(c.zorLoad, 2) + " | " + Fixed(c.zorEnumerate, 2) +
              " | " + Fixed(c.zorLookup, 2) + " | " + Fixed(c.zorSave, 2) + " | " + Fixed(c.ZorTotal(), 2) +
              " | " + (c.naiveMeasured ? "" : "~") + Fixed(c.NaiveTotal(), 0) +
              (c.naiveMeasured ? "" : " (projected)") + " | " + Fixed(c.NaiveTotal() / c.ZorTotal(), 0) +
              " |\n";
    // The growth paragraph needs both sizes, so these stay null until their rows turn up. When the
    // command line filtered one of them out, the table is still written and only the paragraph is
    // missing.
    const CatalogueRow* ten = nullptr;
    const CatalogueRow* hundred = nullptr;
    for (const CatalogueRow& c : r.catalogue) {
        if (c.records == 10000) ten = &c;
        if (c.records == 100000) hundred = &c;
    }
    if (ten != nullptr && hundred != nullptr) {
        // Ten times the records may cost at most 12 times the time, which leaves some room over
        // straight linear growth. With 20 ms and 230 ms the growth is 11.50, and 230 ms is also
        // under the separate limit of 300 ms.
        const double growth = hundred->ZorTotal() / ten->ZorTotal();
        md += "\nGrowth from 10,000 to 100,000 records: " + Fixed(growth, 2) +
              " times (target at most 12: " + Verdict(growth <= 12) + "); 100,000 records in " +
              Fixed(hundred->ZorTotal(), 1) +
              " ms (target under 300 ms: " + Verdict(hundred->ZorTotal() < 300) +
              "). The naive chain grows with the square of the count; its 100,000 figure is projected from "
              "10,000 because running it would take minutes.\n";
    }
    md += "\n";

    md += "## 6. Memory\n\n";
    md +=
        "Peak resident memory (VmHWM) of the program with the shipped data after a scripted tour of every "
        "screen (" +
        r.tourScreens +
        "), against the smallest ncursesw program on the same terminal. Target: "
        "under 8 MB.\n\n";
    md += "| Program | Peak resident memory | Met |\n|---|---:|---|\n";
    // Peak memory is in kB, so 8 MB is 8 * 1024 = 8192: a peak of 8191 kB meets the target and
    // 8192 does not.
    md += "| zorhelp, after the tour | " + Thousands(r.peakKb) + " kB | " + Verdict(r.peakKb < 8 * 1024) +
          " |\n";
    md += "| Smallest ncursesw program (comparison) | " + Thousands(r.floorPeakKb) + " kB | |\n\n";
    // Left out when the small program gave no figure, as there is nothing to divide by.
    if (r.floorPeakKb > 0)
        md += "The program needs " + Fixed(static_cast<double>(r.peakKb) / r.floorPeakKb, 2) +
              " times the memory of ncursesw alone.\n\n";

    md += WebLoadSection(r);
    md += OfflinePageSection(r);

    if (!r.notes.empty()) {
        md += "## Notes\n\n";
        for (const std::string& n : r.notes) md += "- " + n + "\n";
    }
    // Opening the file empties an earlier report, so it happens only once the whole new text is
    // ready. A path that cannot be opened throws, and main prints the message and returns 1.
    std::ofstream out(path);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << md;
}

}  // namespace zor::bench
