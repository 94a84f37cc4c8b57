// SPDX-License-Identifier: EUPL-1.2
// The cost of each operation of the extended format: the software format beside the x87 unit,
// in one run, on the same operands (values of the size the program meets, 1 to 10^4).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "soft_wide.h"

namespace {

using tributello::SoftWide;

constexpr int kValues = 1024;

template <class T>
std::vector<T> Operands(unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> amount(1, 10000);
    std::vector<T> values;
    for (int i = 0; i < kValues; ++i) {
        values.push_back(static_cast<T>(amount(random)));
    }
    return values;
}

template <class T, class Operation>
void Binary(benchmark::State &state, Operation operation) {
    const std::vector<T> a = Operands<T>(1), b = Operands<T>(2);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            benchmark::DoNotOptimize(operation(a[i], b[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

template <class T, class Operation>
void Unary(benchmark::State &state, Operation operation) {
    const std::vector<T> a = Operands<T>(1);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            benchmark::DoNotOptimize(operation(a[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

template <class T>
void BM_Add(benchmark::State &state) {
    Binary<T>(state, [](T x, T y) { return x + y; });
}
template <class T>
void BM_Multiply(benchmark::State &state) {
    Binary<T>(state, [](T x, T y) { return x * y; });
}
template <class T>
void BM_Divide(benchmark::State &state) {
    Binary<T>(state, [](T x, T y) { return x / y; });
}
template <class T>
void BM_Compare(benchmark::State &state) {
    Binary<T>(state, [](T x, T y) { return x < y; });
}
template <class T>
void BM_ToDouble(benchmark::State &state) {
    Unary<T>(state, [](T x) { return static_cast<double>(x); });
}
template <class T>
void BM_FromDouble(benchmark::State &state) {
    const std::vector<double> a = Operands<double>(1);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            benchmark::DoNotOptimize(static_cast<T>(a[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
template <class T>
void BM_RoundToInteger(benchmark::State &state) {
    if constexpr (std::is_same_v<T, SoftWide>) {
        Unary<T>(state, [](T x) { return RoundToInteger(x); });
    } else {
        Unary<T>(state, [](T x) { return __builtin_rintl(x); });
    }
}

#define WIDE_BENCHMARK(name)            \
    BENCHMARK_TEMPLATE(name, SoftWide); \
    BENCHMARK_TEMPLATE(name, long double)
WIDE_BENCHMARK(BM_Add);
WIDE_BENCHMARK(BM_Multiply);
WIDE_BENCHMARK(BM_Divide);
WIDE_BENCHMARK(BM_Compare);
WIDE_BENCHMARK(BM_ToDouble);
WIDE_BENCHMARK(BM_FromDouble);
WIDE_BENCHMARK(BM_RoundToInteger);

}  // namespace

BENCHMARK_MAIN();
