// Runs the benchmarks, then prints the table of their figures.
//
//   firepit_bench [--full-output=FILE] [google benchmark options]
//
// With --full-output the library's own report of every benchmark goes to FILE and only the
// table is printed; without it, the library's report comes first, then the table. Every
// option of the library works as usual (--benchmark_filter, --benchmark_out=FILE.json ...).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "summary.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string full_output;
    std::vector<char*> rest{argv[0]};
    const std::string flag = "--full-output=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0) {
            full_output = argv[i] + flag.size();
        } else {
            rest.push_back(argv[i]);
        }
    }
    int left = static_cast<int>(rest.size());
    if (benchmark::ReportUnrecognizedArguments(left, rest.data())) return 1;

    std::ofstream file;
    if (!full_output.empty()) {
        file.open(full_output);
        if (!file) {
            std::cerr << "firepit_bench: cannot write " << full_output << "\n";
            return 1;
        }
    }
    const bool to_terminal = full_output.empty() && isatty(1);
    bench::SummaryReporter reporter(to_terminal ? benchmark::ConsoleReporter::OO_Color
                                                : benchmark::ConsoleReporter::OO_None);
    if (file.is_open()) {
        reporter.SetOutputStream(&file);
        reporter.SetErrorStream(&file);
        std::cerr << "Running the benchmarks (a few minutes); the full output goes to "
                  << full_output << "\n"
                  << std::flush;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    file.close();
    if (full_output.empty()) std::cout << "\n";
    reporter.print_table(std::cout);
    if (!full_output.empty()) std::cout << "\nEvery benchmark's own figures: " << full_output << "\n";
    return 0;
}
