// Times the engine's hot paths at whatever optimisation level it was built
// with: lexing a Rust file, and one call through the bridge (decode, the
// macro entry, encode) per item of it that carries an attribute, as the
// compiler makes them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge.h"
#include "syntax/lexer.h"

namespace {

template <class F>
auto best_of(int runs, F&& f) -> double {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    f();
    std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

}  // namespace

auto main(int argc, char** argv) -> int {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.rs\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1]);
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string source = buffer.str();
  // Fewer runs under valgrind, where only instruction counts matter.
  const char* runs_text = std::getenv("VELKAN_BENCH_RUNS");
  const int runs = runs_text != nullptr ? std::atoi(runs_text) : 10;

  syntax::SourceMap sources;
  syntax::Arena arena;
  size_t tokens = 0;
  const double lex_ms = best_of(runs, [&] {
    syntax::Arena scratch;
    syntax::SourceMap scratch_sources;
    auto result = syntax::lex(source, scratch_sources, scratch);
    tokens = result.ok() ? result.stream().size() : 0;
  });

  auto lexed = syntax::lex(source, sources, arena);
  if (!lexed.ok()) {
    std::fprintf(stderr, "does not lex\n");
    return 1;
  }
  // One call through the bridge per annotated item, as rustc makes them:
  // the tokens after each top-level `#[...]` up to the item's body group.
  // The flat inputs, in whatever container the bridge's encoder returns.
  using FlatInput = decltype(velkan::bridge::encode({}, {}));
  std::vector<FlatInput> inputs;
  const syntax::TokenSlice trees = lexed.stream().entries();
  auto after = [&](size_t at) {
    return at + syntax::tree_size(trees.subspan(at));
  };
  size_t i = 0;
  while (i + 1 < trees.size()) {
    if (!trees[i].is_punct('#') ||
        !trees[i + 1].is_open(syntax::Delimiter::Bracket)) {
      i = after(i);
      continue;
    }
    const size_t start = after(i + 1);
    size_t end = start;
    while (end < trees.size() &&
           !trees[end].is_open(syntax::Delimiter::Brace) &&
           !trees[end].is_punct(';')) {
      end = after(end);
    }
    if (end == trees.size()) break;
    end = after(end);
    syntax::TokenStream fresh;
    fresh.append(trees.subspan(start, end - start));
    for (auto& token : fresh.mutable_entries())
      token.set_origin(syntax::kNoOrigin);
    // The flat input as the proc-macro layer would pass it.
    inputs.push_back(velkan::bridge::encode(fresh.entries(), {}));
    i = end;
  }
  const double call_ms = best_of(runs, [&] {
    for (const FlatInput& input : inputs) {
      const VelkanCall call{VELKAN_ABI_VERSION, input.data(), 0, input.size()};
      VelkanOutput out;
      if (velkan_expand(&call, &out) != VELKAN_OK) std::abort();
      velkan_output_free(&out);
    }
  });
  std::printf("tokens %zu lex_ms %.3f bridge_call_ms %.3f\n", tokens, lex_ms,
              call_ms);
  return 0;
}
