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

// One load run of zorweb: `sessions` at once, each logging in, then moving
// through the menus.
struct WebLoadRow {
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
    int programs = 0;
    long programsRssKb = 0, programsPssKb = 0;
    int programsLeft = 0;  // programs still running once every session has ended
    double PerSessionKb() const {
        return sessions > 0 ? static_cast<double>(serverLoadedKb - serverIdleKb) / sessions : 0;
    }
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
    std::string webLoadScript;  // what each load session does
    std::string webLoadMachineLoad;  // the load averages as the load runs began
    OfflinePageFigures offline;
    std::vector<std::string> notes;
};

}  // namespace zor::bench
