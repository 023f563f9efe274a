// zorbench: every benchmark of the program in one run, each beside its
// comparison, written to bench/RESULTS.md.
//
//   zorbench            run them all (a few minutes)
//   zorbench --steps    run the scripted sessions on the headless device and
//                       list their steps, frames and help lines
//   zorbench --trace    run them all, listing each step of the terminal runs
//   zorbench --catalogue  run only the catalogue benchmarks, writing nothing
//   zorbench --web [N...]  run only zorweb under load (N sessions at once, by
//                       default those of the report) and print its section
//   zorbench --offline  run only the offline page's benchmarks and print their section
// Other options go to Google Benchmark.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <exception>
#include <string>

#include "catalogue_bench.h"
#include "headless_frames.h"
#include "offline_page.h"
#include "report.h"
#include "results.h"
#include "sessions.h"
#include "web_load.h"
#include "whole_process.h"
#include "workspace.h"

namespace {

using namespace zor::bench;

void ListSteps() {
    for (const Session& s : {TourSession(), IdleSession(), ResponseSession(4)}) {
        Workspace work(ZOR_BENCH_WORK_DIR, ZOR_BUILD_DATA_DIR);
        const std::vector<StepFrames> steps = RunHeadless(s, work.Path());
        for (std::size_t i = 0; i < steps.size(); ++i)
            std::printf("%-8s %3zu %-20s %4zu frames  %s\n", s.name.c_str(), i, s.steps[i].keys.c_str(),
                        steps[i].frames.size(), steps[i].lastRow25.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 1 && std::strcmp(argv[1], "--steps") == 0) {
            ListSteps();
            return 0;
        }
        if (argc > 1 && std::strcmp(argv[1], "--catalogue") == 0) {
            Results results;
            Workspace work(ZOR_BENCH_WORK_DIR);
            RunCatalogueBenchmarks(work.Path(), argc - 1, argv + 1, results);
            return 0;
        }
        if (argc > 1 && std::strcmp(argv[1], "--web") == 0) {
            std::vector<int> counts;
            for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
            if (counts.empty()) counts.assign(std::begin(kWebLoadSessions), std::end(kWebLoadSessions));
            Results results;
            RunWebLoadBenchmarks(counts, results);
            std::fputs(WebLoadSection(results).c_str(), stdout);
            return 0;
        }
        if (argc > 1 && std::strcmp(argv[1], "--offline") == 0) {
            Results results;
            RunOfflinePageBenchmarks(ZOR_BUILD_DATA_DIR, ZOR_BENCH_WORK_DIR, results);
            std::fputs(OfflinePageSection(results).c_str(), stdout);
            return 0;
        }
        if (argc > 1 && std::strcmp(argv[1], "--trace") == 0) {
            g_trace = true;
            --argc;
            ++argv;
        }
        Results results;
        results.tourScreens =
            "title and password, main menu, the procedure browser's groups, searches and "
            "sheet with its help and reference panels, both address tables, the facilities "
            "list and searches, the SAS panel and table, the autotest's follow and search "
            "modes, every characteristics and additional-information screen, the about "
            "screen and the exit confirmation";
        RunWholeProcessBenchmarks(ZOR_BUILD_DATA_DIR, ZOR_BENCH_WORK_DIR, results);
        std::fprintf(stderr, "zorbench: zorweb under load\n");
        RunWebLoadBenchmarks({std::begin(kWebLoadSessions), std::end(kWebLoadSessions)}, results);
        std::fprintf(stderr, "zorbench: the offline page in Chromium\n");
        RunOfflinePageBenchmarks(ZOR_BUILD_DATA_DIR, ZOR_BENCH_WORK_DIR, results);
        std::fprintf(stderr, "zorbench: catalogue scale\n");
        {
            Workspace work(ZOR_BENCH_WORK_DIR);
            RunCatalogueBenchmarks(work.Path(), argc, argv, results);
        }
        WriteReport(results, ZOR_RESULTS_FILE);
        std::fprintf(stderr, "zorbench: wrote %s\n", ZOR_RESULTS_FILE);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorbench: %s\n", e.what());
        return 1;
    }
}
