/*
 * Supplies the main function, which runs the benchmarks that linked files register at start-up.
 */
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
