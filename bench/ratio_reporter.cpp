/*
 * Gathers each benchmark's CPU time as its runs arrive, keeping medians of aggregates and
 * individual repetitions apart, and passes every run on to the console output. Once all benchmarks
 * have run, printRatios reads these back by name to build the frame table for each reading mode
 * and the launch-draw lines. A benchmark that was not run reads as zero time, and its row or
 * figure is left out.
 */
#include "bench/ratio_reporter.h"

#include <unistd.h>

#include <cstdio>

namespace plix::bench {

// isatty(1) asks whether standard output is a terminal.
RatioReporter::RatioReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run> &runs) {
    for (const Run &run : runs) {
        const std::string name = run.run_name.str();
        // The set keeps names unique, so order_ records each name once, in the order it was first
        // reported.
        if (seen_.insert(name).second) order_.push_back(name);
        // Of the aggregates only the median is kept, and mean and deviation rows are skipped.
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") medians_[name] = run.GetAdjustedCPUTime();
            continue;
        }
        repetitions_[name].push_back(run.GetAdjustedCPUTime());
    }
    ConsoleReporter::ReportRuns(runs);
}

// Returns 0.0 for a name with no runs, which the callers treat as not timed. Repetitions of 10 and
// 12 ns give 11.
double RatioReporter::timeOf(const std::string &name) const {
    if (auto m = medians_.find(name); m != medians_.end()) return m->second;
    auto r = repetitions_.find(name);
    if (r == repetitions_.end() || r->second.empty()) return 0.0;
    double sum = 0.0;
    for (double t : r->second) sum += t;
    return sum / static_cast<double>(r->second.size());
}

// Per spark, in nanoseconds, of a frame benchmark named by its parts.
double RatioReporter::perSpark(const std::string &reading, const char *module, const std::string &count) const {
    return timeOf("frame/" + reading + "/" + module + "/" + count) / std::stod(count);
}

void RatioReporter::printRatios() const {
    for (const char *reading : {"field", "block"}) {
        std::printf("\nFrame, every spark in flight, host reads the position %s (CPU ns per spark, this run):\n",
                    std::string(reading) == "field" ? "field by field" : "as one block");
        // The earlier build's columns only when it was timed in this run.
        const bool earlier = timeOf(std::string("frame/") + reading + "/earlier/1000") > 0.0;
        std::printf("| points | ours | calls alone | plain formulas | ours / calls alone | ours / plain |%s\n",
                    earlier ? " earlier build | ours / earlier |" : "");
        std::printf("|---|---|---|---|---|---|%s\n", earlier ? "---|---|" : "");
        for (const char *count : {"1000", "10000", "100000", "1000000", "10000000"}) {
            const double o = perSpark(reading, "ours", count), c = perSpark(reading, "calls", count),
                         p = perSpark(reading, "plain", count);
            // A count is skipped unless all three modules were timed at it, for instance when a
            // filter left some out.
            if (o <= 0.0 || c <= 0.0 || p <= 0.0) continue;
            std::printf("| %s | %.2f | %.2f | %.2f | %.3f | %.3f |", count, o, c, p, o / c, o / p);
            const double e = earlier ? perSpark(reading, "earlier", count) : 0.0;
            if (e > 0.0) std::printf(" %.2f | %.3f |", e, o / e);
            std::printf("\n");
        }
    }
    // Launch draws per point, ours and the earlier build's where timed.
    std::printf("\nLaunch draws (CPU ns per point, this run):\n");
    for (const char *edit : {"edit_vmin", "edit_agmn"})
        for (const char *count : {"10000", "1000000"}) {
            // e is 0 when the earlier build's edit was not run, so only this build's figure is
            // printed.
            const double o = timeOf(std::string(edit) + "/" + count) / std::stod(count);
            const double e = timeOf(std::string(edit) + "_earlier/" + count) / std::stod(count);
            if (o <= 0.0) continue;
            std::printf("%s at %s points: %.2f", edit, count, o);
            if (e > 0.0) std::printf(" (earlier build %.2f, ratio %.3f)", e, o / e);
            std::printf("\n");
        }
}

} // namespace plix::bench
