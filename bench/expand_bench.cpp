// expand-bench: the engine's time per expanded method, one core.
//
// Generated traits and impls with 1, 10, 100, 1000 and 10000 async methods
// go through the macro's entry (`velkan::velkan`: parse, rewrite, print) as
// the proc-macro layer hands them over: tokens with their origin set. The
// source is lexed once, outside the timing. Counters: `methods` per second
// and its inverse `time_per_method`, which must not grow with the number of
// methods; `out_tokens` is the size of one expansion and `arena_B/method`
// the arena bytes one expansion takes, per method.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "lib.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/source_map.h"

namespace {

// Method i of the trait: varied signatures (references with and without
// lifetimes, generics, where clauses, a default body) so each exercises the
// rewriting the way real traits do.
void append_trait_method(std::string& out, size_t i) {
  std::string n = std::to_string(i);
  switch (i % 4) {
    case 0:
      out +=
          "    async fn get" + n + "(&self, key: &str) -> Option<Vec<u8>>;\n";
      break;
    case 1:
      out += "    async fn put" + n +
             "(&mut self, key: String, value: &[u8]) -> Result<(), String>;\n";
      break;
    case 2:
      out += "    async fn map" + n +
             "<'a, T: Send + 'a>(&'a self, items: &'a [T], f: impl Fn(&T) -> "
             "u64 + Send) -> u64 where T: Sync;\n";
      break;
    default:
      out += "    async fn run" + n +
             "(&self, n: u32) -> u32 {\n        let x = n * 2;\n        "
             "self.get" +
             n + "_helper(x).await + 1\n    }\n";
      break;
  }
}

void append_impl_method(std::string& out, size_t i) {
  std::string n = std::to_string(i);
  out += "    async fn call" + n +
         "(&self, key: &str, (a, b): (u32, u32)) -> Result<u32, String> {\n"
         "        let v = self.map.get(key).ok_or_else(|| key.to_string())?;\n"
         "        Ok(v.len() as u32 + a * b)\n    }\n";
}

auto trait_source(size_t methods) -> std::string {
  std::string out = "pub trait Store: Send + Sync {\n";
  for (size_t i = 0; i < methods; ++i) append_trait_method(out, i);
  out += "}\n";
  return out;
}

auto impl_source(size_t methods) -> std::string {
  std::string out = "impl<K: Eq + Send> Store for Memory<K> {\n";
  for (size_t i = 0; i < methods; ++i) append_impl_method(out, i);
  out += "}\n";
  return out;
}

void expand(benchmark::State& state, std::string source) {
  size_t methods = static_cast<size_t>(state.range(0));
  syntax::SourceMap sources;
  syntax::Arena lex_arena;
  auto lexed = syntax::lex(source, sources, lex_arena);
  if (!lexed) {
    state.SkipWithError("the generated source does not lex");
    return;
  }
  syntax::TokenStream input = std::move(lexed.stream());
  auto entries = input.mutable_entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].set_origin(static_cast<uint32_t>(i));
  }
  size_t out_tokens = 0;
  size_t arena_bytes = 0;
  for (auto _ : state) {
    syntax::Arena arena;
    syntax::TokenStream out = velkan::velkan({}, input.entries(), arena);
    out_tokens = out.size();
    arena_bytes = arena.bytes_used();
    benchmark::DoNotOptimize(out.entries().data());
  }
  // An expansion no larger than its input means the engine gave errors.
  if (out_tokens <= input.size()) {
    state.SkipWithError("the engine did not expand the item");
    return;
  }
  state.counters["methods"] =
      benchmark::Counter(static_cast<double>(methods),
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["time_per_method"] =
      benchmark::Counter(static_cast<double>(methods),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
  state.counters["out_tokens"] = static_cast<double>(out_tokens);
  state.counters["arena_B/method"] =
      static_cast<double>(arena_bytes) / static_cast<double>(methods);
}

void expand_trait(benchmark::State& state) {
  expand(state, trait_source(static_cast<size_t>(state.range(0))));
}

void expand_impl(benchmark::State& state) {
  expand(state, impl_source(static_cast<size_t>(state.range(0))));
}

}  // namespace

BENCHMARK(expand_trait)
    ->Name("Trait")
    ->RangeMultiplier(10)
    ->Range(1, 10'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(expand_impl)
    ->Name("Impl")
    ->RangeMultiplier(10)
    ->Range(1, 10'000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
