/*
 * Times load, enumerate, look-up and save on generated catalogues, driving the program's list and
 * the naive chain through the same steps. RunCatalogueBenchmarks enters the work directory,
 * registers the cases and lets Google Benchmark run them. Each case takes its file from
 * CatalogueOf, passes its design through RunPhases and leaves per-pass averages as counters, which
 * Collector copies into the rows of Results. The rows are then sorted, and naive figures that were
 * not measured are projected from the row below. Data file names are relative, so the cases depend
 * on the current directory set here.
 */
#include "catalogue_bench.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "naive_chain.h"
#include "procedures/procedure_file.h"
#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "runtime/files.h"

namespace zor::bench {
namespace {

constexpr int kSizes[] = {1000, 10000, 100000};
// The naive chain is quadratic: 100,000 records would take minutes, so its
// figure there is projected from 10,000 (times 100).
constexpr int kLargestNaive = 10000;

std::string FileFor(int n) {
    return "C" + std::to_string(n) + ".dat";
}
constexpr std::string_view kSavedFile = "SAVED.dat";

// A catalogue of n records with distinct codes, in random order, fields of
// the lengths the shipped catalogue has.
std::vector<ProcedureRecord> MakeRecords(int n) {
    static constexpr std::string_view kAlphabet =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static constexpr std::string_view kGroups[] = {"Configuracao", "Rotas",       "Ramais",     "Troncos",
                                                   "Tarifacao",    "Facilidades", "Manutencao", "Alarmes",
                                                   "Senhas",       "Data e Hora"};
    // The seed depends only on n, so a given size yields the same codes on every run and figures
    // from different runs compare the same data.
    std::mt19937 random(4870u + static_cast<unsigned>(n));
    std::unordered_set<std::string> used;
    std::vector<ProcedureRecord> records;
    records.reserve(static_cast<std::size_t>(n));
    while (static_cast<int>(records.size()) < n) {
        std::string code(4, ' ');
        for (char& c : code) c = kAlphabet[random() % kAlphabet.size()];
        // A code drawn twice is dropped and drawn again, without using up an index. Four
        // characters out of 62 give 14,776,336 codes, so at 100,000 records a few hundred draws
        // repeat; n must stay below that number for the loop to end.
        if (!used.insert(code).second) continue;
        const std::size_t i = records.size();
        ProcedureRecord r;
        r.Code = code;
        // The ten groups take turns: records 0, 10 and 20 all fall in the first one.
        r.Group = kGroups[i % std::size(kGroups)];
        r.Function = "Programacao do parametro numero " + std::to_string(i) + " da rota";
        r.Level = "2";
        r.Description = "Define o valor do parametro " + std::to_string(i) + " para o sistema";
        r.Steps = code + "*NN*XX#$" + code + "*0#";
        r.Notes = "Vale apos o proximo reinicio do sistema.";
        records.push_back(std::move(r));
    }
    return records;
}

struct Catalogue {
    std::vector<std::string> codes;  // in file order
};

// Makes the file and its code list on the first call for a size and reuses both afterwards, since
// Google Benchmark calls a case several times. The reference stays good while other sizes are
// added, because a std::map does not move its elements.
const Catalogue& CatalogueOf(int n) {
    static std::map<int, Catalogue> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    Catalogue c;
    RecordFile file;
    CreateRecordFile(file, FileFor(n), kProcedureRecordSize);
    for (const ProcedureRecord& r : MakeRecords(n)) {
        WriteRecord(file, EncodeProcedure(r));
        // Codes are kept in the random order of the file, so the look-up phase jumps about the
        // sorted list instead of walking along it.
        c.codes.push_back(r.Code.str());
    }
    CloseFile(file);
    return made.emplace(n, std::move(c)).first->second;
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Milliseconds summed over all the passes of one benchmark run; SetCounters divides them by the
// number of passes.
struct Phases {
    double load = 0, enumerate = 0, lookup = 0, save = 0;
};

// The four phases once, through the operations a design offers.
template <typename Design>
void RunPhases(Design& design, const Catalogue& c, int n, Phases& sum) {
    ProcedureRecord record;
    // Counts the work done, both as a check and to give the loops a result. Each record adds the
    // four characters of its code when fetched and one when found, so 1,000 records must give
    // 4,000 + 1,000 = 5,000.
    std::size_t touched = 0;
    const auto t0 = Clock::now();
    design.Load(FileFor(n));
    const auto t1 = Clock::now();
    for (int i = 1; i <= n; ++i) {
        design.Get(record, i);
        touched += record.Code.size();
    }
    const auto t2 = Clock::now();
    for (const std::string& code : c.codes) {
        record.Code = code;
        if (design.FindByCode(record)) ++touched;
    }
    const auto t3 = Clock::now();
    design.Save(kSavedFile);
    const auto t4 = Clock::now();
    // Makes the compiler treat the count as used, so that it cannot drop the work that leads to
    // it.
    benchmark::DoNotOptimize(touched);
    if (touched != static_cast<std::size_t>(n) * 5) throw std::runtime_error("catalogue pass lost records");
    sum.load += Ms(t1 - t0);
    sum.enumerate += Ms(t2 - t1);
    sum.lookup += Ms(t3 - t2);
    sum.save += Ms(t4 - t3);
}

// The program's catalogue behind the same face as the naive chain.
struct ProgramList {
    // The wrapper holds no state: its methods pass on to free functions that work on one shared
    // list, which is why BM_ProgramList has to empty that list between passes.
    void Load(std::string_view name) { LoadProcedureFile(name); }
    bool Get(ProcedureRecord& r, int n) { return GetProcedure(r, n); }
    bool FindByCode(ProcedureRecord& r) { return FindProcedureByCode(r); }
    void Save(std::string_view name) { SaveProcedureFile(name); }
};

void SetCounters(benchmark::State& state, const Phases& p) {
    const double k = static_cast<double>(state.iterations());
    state.counters["load_ms"] = p.load / k;
    state.counters["enumerate_ms"] = p.enumerate / k;
    state.counters["lookup_ms"] = p.lookup / k;
    state.counters["save_ms"] = p.save / k;
}

void BM_ProgramList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Fetched before the timed loop, so making the records and writing their file is not measured.
    const Catalogue& c = CatalogueOf(n);
    Phases p;
    ProgramList list;
    for (auto _ : state) {
        RunPhases(list, c, n, p);
        state.PauseTiming();
        InitProcedureList();  // the old list goes outside the measured time
        state.ResumeTiming();
    }
    SetCounters(state, p);
}

void BM_NaiveChain(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Catalogue& c = CatalogueOf(n);
    Phases p;
    for (auto _ : state) {
        // Every pass needs a new chain, because Load inserts into whatever the chain already
        // holds.
        auto chain = std::make_unique<NaiveChain>();
        RunPhases(*chain, c, n, p);
        state.PauseTiming();
        // Freeing the nodes one by one is kept out of the measured time, as it is for the
        // program's list.
        chain.reset();
        state.ResumeTiming();
    }
    SetCounters(state, p);
}

// Keeps the figures of every run for the report, and prints as usual.
class Collector : public benchmark::ConsoleReporter {
public:
    explicit Collector(Results& results) : results_(results) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The program's cases arrive as aggregates of five repetitions, of which only the
            // median is kept; the naive cases run once and arrive as a plain iteration run. Mean,
            // deviation and the like are skipped.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median) continue;
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            // The size is read back from the name: BM_ProgramList/1000 gives 1000.
            const int n = std::stoi(name.substr(name.find('/') + 1));
            CatalogueRow& row = RowFor(n);
            auto counter = [&run](const char* key) { return run.counters.at(key).value; };
            if (name.rfind("BM_ProgramList", 0) == 0) {
                row.zorLoad = counter("load_ms");
                row.zorEnumerate = counter("enumerate_ms");
                row.zorLookup = counter("lookup_ms");
                row.zorSave = counter("save_ms");
            } else {
                row.naiveLoad = counter("load_ms");
                row.naiveEnumerate = counter("enumerate_ms");
                row.naiveLookup = counter("lookup_ms");
                row.naiveSave = counter("save_ms");
                // Marks the row as really run, so the projection leaves it alone and the report
                // prints it without a tilde.
                row.naiveMeasured = true;
            }
        }
    }

private:
    // Both designs of one size share a row, whichever reports first. The reference is meant for
    // use at once, before another row is added.
    CatalogueRow& RowFor(int n) {
        for (CatalogueRow& r : results_.catalogue)
            if (r.records == n) return r;
        results_.catalogue.push_back(CatalogueRow{});
        results_.catalogue.back().records = n;
        return results_.catalogue.back();
    }
    Results& results_;
};

}  // namespace

void RunCatalogueBenchmarks(const std::string& workDir, int argc, char** argv, Results& results) {
    char previous[4096];
    // Remembered before the move, to return at the end. A path that does not fit the buffer makes
    // getcwd fail, and nothing has been changed by then.
    if (getcwd(previous, sizeof previous) == nullptr) throw std::runtime_error("no current directory");
    if (chdir(workDir.c_str()) != 0) throw std::runtime_error("cannot enter " + workDir);
    for (int n : kSizes) {
        // Five repetitions, their median reported: the figures that set the
        // growth ratio should not hang on one noisy pass.
        benchmark::RegisterBenchmark("BM_ProgramList", BM_ProgramList)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        if (n <= kLargestNaive)
            benchmark::RegisterBenchmark("BM_NaiveChain", BM_NaiveChain)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.5);
    }
    // Repetitions of all the cases run in random order, so that the machine
    // speeding up or slowing down during the run touches every size alike
    // and the growth ratio stays fair. Flags given on the command line come
    // after.
    std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    // Starts at 1 because argv[0] already heads the list. For --catalogue, main passes argv + 1,
    // so the option itself stands in the place of the program name.
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Collector collector(results);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::ClearRegisteredBenchmarks();
    // The cases finish in random order, while the projection needs the next smaller size directly
    // before each row.
    std::sort(results.catalogue.begin(), results.catalogue.end(),
              [](const CatalogueRow& a, const CatalogueRow& b) { return a.records < b.records; });
    // The naive chain's quadratic figure where it was not run.
    for (std::size_t i = 1; i < results.catalogue.size(); ++i) {
        CatalogueRow& row = results.catalogue[i];
        if (row.naiveMeasured) continue;
        const CatalogueRow& below = results.catalogue[i - 1];
        // The time grows with the square of the size: from 10,000 to 100,000 records f is 10, so a
        // phase of 50 ms below becomes 5,000 ms here.
        const double f = static_cast<double>(row.records) / below.records;
        row.naiveLoad = below.naiveLoad * f * f;
        row.naiveEnumerate = below.naiveEnumerate * f * f;
        row.naiveLookup = below.naiveLookup * f * f;
        row.naiveSave = below.naiveSave * f * f;
    }
    // A size whose cases were filtered out on the command line has no file; its remove fails and
    // the result is ignored.
    for (int n : kSizes) std::remove(FileFor(n).c_str());
    std::remove(std::string(kSavedFile).c_str());
    if (chdir(previous) != 0) throw std::runtime_error("cannot go back to " + std::string(previous));
}

}  // namespace zor::bench
