// SPDX-License-Identifier: EUPL-1.2
// The cost of each operation of the extended format: the software format beside the x87 unit,
// in one run, on the same operands (values of the size the program meets, 1 to 10^4). Each is
// measured twice: on 65,536 operands (or pairs) walked once a round, far more than a branch
// predictor can learn, as a list's rows come; and on 1,024 walked again and again, whose branches
// the predictor learns, which makes the software format look cheaper than it is.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "soft_wide.h"

namespace {

using tributello::SoftWide;

// How many operands a round walks (2 MiB at most: within the caches, so that memory is not
// what is measured).
constexpr std::int64_t kFresh = 1 << 16;
constexpr std::int64_t kRepeated = 1024;

template <class T>
std::vector<T> Operands(std::int64_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> amount(1, 10000);
    std::vector<T> values;
    for (std::int64_t i = 0; i < count; ++i) {
        values.push_back(static_cast<T>(amount(random)));
    }
    return values;
}

template <class T, class Operation>
void Binary(benchmark::State &state, Operation operation) {
    const std::vector<T> a = Operands<T>(state.range(0), 1), b = Operands<T>(state.range(0), 2);
    for (auto _ : state) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            benchmark::DoNotOptimize(operation(a[i], b[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class T, class Operation>
void Unary(benchmark::State &state, Operation operation) {
    const std::vector<T> a = Operands<T>(state.range(0), 1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            benchmark::DoNotOptimize(operation(a[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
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
    const std::vector<double> a = Operands<double>(state.range(0), 1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            benchmark::DoNotOptimize(static_cast<T>(a[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
template <class T>
void BM_RoundToInteger(benchmark::State &state) {
    if constexpr (std::is_same_v<T, SoftWide>) {
        Unary<T>(state, [](T x) { return RoundToInteger(x); });
    } else {
        Unary<T>(state, [](T x) { return __builtin_rintl(x); });
    }
}

#define WIDE_BENCHMARK(name)                                         \
    BENCHMARK_TEMPLATE(name, SoftWide)->Arg(kFresh)->Arg(kRepeated); \
    BENCHMARK_TEMPLATE(name, long double)->Arg(kFresh)->Arg(kRepeated)
WIDE_BENCHMARK(BM_Add);
WIDE_BENCHMARK(BM_Multiply);
WIDE_BENCHMARK(BM_Divide);
WIDE_BENCHMARK(BM_Compare);
WIDE_BENCHMARK(BM_ToDouble);
WIDE_BENCHMARK(BM_FromDouble);
WIDE_BENCHMARK(BM_RoundToInteger);

}  // namespace

BENCHMARK_MAIN();
