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
    std::vector<std::string> notes;
};

}  // namespace zor::bench
