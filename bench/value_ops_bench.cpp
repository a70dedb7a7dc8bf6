// Element-wise array arithmetic, sorting values and General number text: the
// value-layer work that every recalculation repeats.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "sheet/functions/array_ops.h"
#include "sheet/value/general_text.h"
#include "sheet/value/value.h"

namespace {

using namespace zorv::sheet;

void BM_ArrayAddScalar(benchmark::State& state) {
    auto n = static_cast<std::size_t>(state.range(0));
    Value column = Value::array(Matrix::filled(n, 1, Value::number(1.5)));
    for (auto _ : state) benchmark::DoNotOptimize(array_binary_op(column, Value::number(2), ValueOp::Add));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ArrayAddScalar)->Arg(1000)->Arg(1000000);

void BM_SortMixedValues(benchmark::State& state) {
    std::mt19937 rng(1);
    std::vector<Value> values;
    for (int i = 0; i < 100000; ++i) {
        switch (rng() % 3) {
            case 0: values.push_back(Value::number(static_cast<double>(rng() % 1000))); break;
            case 1: values.push_back(Value::text("item" + std::to_string(rng() % 1000))); break;
            default: values.push_back(Value::boolean(rng() % 2)); break;
        }
    }
    for (auto _ : state) {
        std::vector<Value> copy = values;
        std::sort(copy.begin(), copy.end(), value_sort_less);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SortMixedValues);

void BM_GeneralText(benchmark::State& state) {
    double x = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(number_to_general_text(x, '.'));
        x += 0.001;
    }
}
BENCHMARK(BM_GeneralText);

}  // namespace
