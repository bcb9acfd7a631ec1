// The report `make bench` prints: every benchmark run is passed on to the library's console
// reporter (the full output) and kept, and once all have run the figures that matter are set
// out as one table, each a ratio or a figure measured in this run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& reports) override;

    // The table of every figure; a figure whose benchmark was filtered out says "not run",
    // one whose benchmark failed says why.
    void print_table(std::ostream& out) const;

  private:
    // Keyed by the benchmark's name and arguments, such as "BM_WorldStep/1000".
    std::map<std::string, Run> runs_;
    int cpus_ = 0;
    double load_ = -1;
};

}  // namespace bench
