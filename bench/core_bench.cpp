// SPDX-License-Identifier: EUPL-1.2
// The cost of the computation's pieces and of the batch tool on a typical list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "batch.h"
#include "ici.h"
#include "input.h"
#include "number.h"
#include "report.h"

namespace {

using namespace tributello;

// Reads six texts, with and without decimals, in each iteration. The 6 given to SetItemsProcessed
// is the length of `texts`, so a text added or removed must change it too.
void BM_ReadNumber(benchmark::State &state) {
    const char *texts[] = {"1000,00", "6,5", "103,29", "100", "12", "0"};
    for (auto _ : state) {
        for (const char *text : texts) {
            benchmark::DoNotOptimize(ReadNumber(text, ','));
        }
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_ReadNumber);

// The input shared by the benchmarks of the amounts, their text and the report: changing a value
// here shifts the figures of all three.
IciInput TypicalInput() {
    IciInput in;
    in.rendita = ReadNumber("1000,00", ',');
    in.rivalutazione = 5;
    in.aliquota = 7;
    in.detrazione = ReadNumber("103,29", ',');
    return in;
}

void BM_ComputeAmounts(benchmark::State &state) {
    IciInput in = TypicalInput();
    for (auto _ : state) {
        // Makes the compiler assume that `in` may have changed, so that it cannot compute the
        // amounts once and reuse them in later iterations.
        benchmark::DoNotOptimize(in);
        benchmark::DoNotOptimize(ComputeAmounts(in));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeAmounts);

void BM_AmountText(benchmark::State &state) {
    // Computed before the loop, so that only the rounding and the text are timed.
    const IciAmounts a = ComputeAmounts(TypicalInput());
    const double amounts[] = {a.saldo, a.detrazioneSpettante, a.acconto, a.saldoRata,
                              a.detrazioneRata};
    for (auto _ : state) {
        for (const double amount : amounts) {
            benchmark::DoNotOptimize(AmountText(RoundDecimals(amount, 2), ','));
        }
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_AmountText);

void BM_BuildPaymentReport(benchmark::State &state) {
    const IciAmounts a = ComputeAmounts(TypicalInput());
    const ReportFields fields{"ALFA", "BETA", "ABCDEF12G34H567I", "7", "1000,00"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildPaymentReport(fields, a, {2006, 5, 10}, ','));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildPaymentReport);

// A typical list: names, tax code, six numbers, as an accountant's export would hold them.
std::string TypicalList(int rows) {
    std::string text =
        "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;"
        "percentuale;mesi\n";
    // The three arrays are indexed by the same i % 3, so they move in step: row 0 takes 7, 100 and
    // 12, row 1 takes 6,5, 50 and 6.
    const char *rates[] = {"7", "6,5", "4"};
    const char *shares[] = {"100", "50", "33,33"};
    const char *months[] = {"12", "6", "4"};
    char line[128];
    for (int i = 0; i < rows; ++i) {
        // Nine fields in the header's order; semicolons part them because the decimals use commas.
        // Row 1 has 501,01 and row 1499 has 1999,99; row 1500 starts again at 500,00, so the list
        // repeats every 1500 rows.
        std::snprintf(line, sizeof line, "MARIO;ROSSI;RSSMRA80A01H501U;%d,%02d;5;%s;103,29;%s;%s\n",
                      500 + i % 1500, i % 100, rates[i % 3], shares[i % 3], months[i % 3]);
        text += line;
    }
    return text;
}

// The list is built once, outside the timed loop; each iteration runs the whole batch over it and
// writes to /dev/null, so no disk is measured.
void BatchRows(benchmark::State &state, bool report) {
    const int rows = static_cast<int>(state.range(0));
    std::string list = TypicalList(rows);
    batch::Options options;
    options.separator = ',';
    options.date = {2006, 5, 10};
    options.report = report;
    std::FILE *sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        batch::MemoryInput in(list);
        benchmark::DoNotOptimize(batch::Run(options, in, "bench", sink, stderr));
    }
    std::fclose(sink);
    // Items leave out the header line, while the bytes below include it.
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}

void BM_BatchCsv(benchmark::State &state) {
    BatchRows(state, false);
}
// The argument is the number of rows, read through state.range(0).
BENCHMARK(BM_BatchCsv)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_BatchReports(benchmark::State &state) {
    BatchRows(state, true);
}
BENCHMARK(BM_BatchReports)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
