// What every benchmark found, gathered for the report.
#pragma once

#include <string>
#include <vector>

namespace zor::bench {

struct CatalogueRow {
    int records = 0;
    // Milliseconds per pass: load, enumerate, look up every code, save.
    double zorLoad = 0, zorEnumerate = 0, zorLookup = 0, zorSave = 0;
    double naiveLoad = 0, naiveEnumerate = 0, naiveLookup = 0, naiveSave = 0;
    bool naiveMeasured = false;  // otherwise projected from the size below it
    double ZorTotal() const { return zorLoad + zorEnumerate + zorLookup + zorSave; }
    double NaiveTotal() const { return naiveLoad + naiveEnumerate + naiveLookup + naiveSave; }
};

struct TerminalRow {
    std::string interaction;
    int frames = 0;       // frames that changed the screen
    long bytes = 0;       // what the terminal received
    long lowerBound = 0;  // changed glyphs, shortest moves and colour changes
    long fullRedraw = 0;  // every frame drawn whole
};

struct PacedRow {
    std::string sequence;
    double wallMs = 0;
    double waitsMs = 0;
};

struct ResponseRow {
    std::string screen;
    int samples = 0;
    double medianUs = 0, p99Us = 0;
};

// One load run of a web server (zorweb, or ttyd beside it): `sessions` at
// once, each logging in, moving through the menus, then parked on a
// blinking screen; their browsers offering compression or not.
struct WebLoadRow {
    std::string server = "zorweb";
    bool offered = false;  // the clients offered permessage-deflate
    int agreed = 0;        // sessions whose server agreed to it
    int sessions = 0;
    int completed = 0;  // sessions that went through all their keys and ended with exit code 0
    long keys = 0;      // menu keys timed, from the key sent to the first frame back
    double medianUs = 0, p99Us = 0, maxUs = 0;
    // Leaving the O&M menu, which rewrites the catalogue, timed apart.
    long saves = 0;
    double saveMedianUs = 0, saveP99Us = 0;
    int errors = 0;
    std::vector<std::string> errorSamples;
    double keyPhaseS = 0;  // wall time of the timed keys
    // CPU time over the timed keys: the server, and its programs together.
    double serverCpuMs = 0, programsCpuMs = 0;
    // Resident memory of the server (VmRSS) before any session and with
    // every session open; the programs' resident and proportional sums.
    long serverIdleKb = 0, serverLoadedKb = 0;
    // The same, its anonymous memory alone (RssAnon): what it allocated, without
    // the pages of its program and libraries it has read in.
    long serverIdleAnonKb = 0, serverLoadedAnonKb = 0;
    int programs = 0;
    long programsRssKb = 0, programsPssKb = 0;
    int programsLeft = 0;  // programs still running once every session has ended
    // Bytes from the server over the timed keys, the interval after each
    // key: as the connection carried them (frames, headers included) and as
    // the program wrote them (the messages' payloads); the main menu's bar
    // moves among them counted apart too.
    long keysCounted = 0, movesCounted = 0;
    double wireBytesPerKey = 0, outputBytesPerKey = 0;
    double wireBytesPerMove = 0, outputBytesPerMove = 0;
    // Parked on the SAS panel, its LED and text blinking: bytes a second.
    double blinkSeconds = 0;
    double blinkWireBytesPerSecond = 0, blinkOutputBytesPerSecond = 0;
    double PerSessionKb() const {
        return sessions > 0 ? static_cast<double>(serverLoadedKb - serverIdleKb) / sessions : 0;
    }
    double PerSessionAnonKb() const {
        return sessions > 0 ? static_cast<double>(serverLoadedAnonKb - serverIdleAnonKb) / sessions : 0;
    }
};

// The page as a browser fetches it: the document, the files it loads, and
// a reload, whose answers may be 304s.
struct PageRow {
    std::string server = "zorweb";
    std::vector<std::string> paths;
    long wireBytes = 0;     // the answers as the connections carried them, headers included
    long contentBytes = 0;  // the same files uncompressed
    long reloadWireBytes = 0;
    int notModified = 0;  // of the reload's answers
    std::string codings;  // the Content-Encoding of each answer, as sent
};

// The offline page in Chromium (bench/offline_page.mjs).
struct OfflinePageFigures {
    std::string missing;  // why it was not measured; empty when it was
    struct File {
        std::string name;
        long bytes = 0, gzipped = 0;
    };
    std::vector<File> files;
    long totalGzipped = 0;
    long singleBytes = 0, singleGzipped = 0;
    // Navigation to the first frame and to the password prompt: a first
    // visit, and a visit again (the service worker's cache), median and
    // slowest of the runs.
    double firstFrameMs = 0, firstFrameMaxMs = 0, firstPromptMs = 0, firstPromptMaxMs = 0;
    double againFrameMs = 0, againFrameMaxMs = 0, againPromptMs = 0, againPromptMaxMs = 0;
    // The native program's opening to its prompt in a pseudo-terminal,
    // median of as many runs.
    double nativePromptMs = 0;
    int nativeRuns = 0;
    // A key to its frame in the page: the offline page, zorweb's page.
    int keys = 0;
    double keyMedianMs = 0, keyP99Ms = 0, zorwebKeyMedianMs = 0, zorwebKeyP99Ms = 0;
    // The page's renderer process at the main menu, shares of one core.
    int cpuSeconds = 0;
    double idleShare = 0, zorwebIdleShare = 0, blinkShare = 0;
};

struct Results {
    std::vector<CatalogueRow> catalogue;
    std::vector<TerminalRow> terminal;
    std::vector<PacedRow> paced;
    std::vector<ResponseRow> response;
    ResponseRow echoFloor;
    // Idle at the main menu.
    double idleCpuMs = 0, idleWallS = 0;
    // Waiting on the SAS panel with a blinking LED, soft blink.
    double blinkCpuMs = 0, blinkWallS = 0;
    // The busy-polling comparison.
    long busyPolls = 0;
    double busyCpuS = 0, busyWallS = 0;
    // Peak resident memory, kB.
    long peakKb = 0, floorPeakKb = 0;
    std::string tourScreens;
    std::vector<WebLoadRow> webLoad;
    std::vector<PageRow> pages;
    std::string rival;  // what ran beside zorweb, or why nothing did
    std::string webLoadScript;  // what each load session does
    std::string webLoadMachineLoad;  // the load averages as the load runs began
    OfflinePageFigures offline;
    std::vector<std::string> notes;
};

}  // namespace zor::bench
