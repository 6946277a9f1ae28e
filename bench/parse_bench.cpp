// parse-bench: throughput of the syntax library on real Rust files, one
// core.
//
//   parse-bench [benchmark flags] [--files LIST | --verdicts TSV] [--count N]
//
// The corpus is a list of files (one path per line, optionally a tab and an
// edition), or else the first N rows of the verdicts file whose status is
// `ok` (default verdicts.tsv of the corpus: $VELKAN_CORPUS_DIR, else
// ../shared/corpus beside the checkout; N = 2000). The environment
// variables VELKAN_BENCH_FILES, VELKAN_BENCH_VERDICTS and VELKAN_BENCH_COUNT
// stand for the flags. Files that are missing, or that the parser rejects,
// are left out (the count is printed first).
//
// Benchmarks:
//   Corpus/Lex            lexing alone
//   Corpus/ParsePrint     parsing the lexed tokens and printing the tree
//   Corpus/Print          printing the parsed trees alone
//   Corpus/LexParsePrint  the three together
//   Size/<bytes>          lex+parse+print of one text of about 10 KB, 100 KB,
//                         1 MB and 10 MB (corpus files, each wrapped in a
//                         `mod`, concatenated); the time per token must not
//                         grow with the size
// Counters: bytes_per_second is source bytes; `tokens` is token entries per
// second (group delimiters count as one entry each); `time_per_token` is
// its inverse. Size/ also reports memory per token: `arena_B/tok` (bytes
// the lexer and parser took from their arenas), `stream_B/tok` (the lexed
// stream's entries) and `heap_peak_B/tok` (the highest heap use during one
// lex+parse+print above what was live before it, arenas, vectors in nodes,
// the source map and the printed stream included).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_location.h"
#include "read_file.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/source_map.h"

// ------------------------------------------------------ heap accounting
// While g_counting is set, every operator new and delete of the process
// updates the live heap bytes and their peak, so the peak during one run is
// exact (malloc_usable_size gives the size back at release). Memory
// allocated before counting started and released during it would make the
// live count wrap, so a measured run releases only what it allocated.
// Timed runs leave counting off and pay one untaken branch per allocation.

namespace {
bool g_counting = false;
size_t g_heap_live = 0;
size_t g_heap_peak = 0;

auto counted_alloc(size_t size) -> void* {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (g_counting) {
    g_heap_live += malloc_usable_size(p);
    if (g_heap_live > g_heap_peak) g_heap_peak = g_heap_live;
  }
  return p;
}

void counted_free(void* p) {
  if (p == nullptr) return;
  if (g_counting) g_heap_live -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

auto operator new(size_t size) -> void* { return counted_alloc(size); }
auto operator new[](size_t size) -> void* { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }

namespace {

using syntax::Edition;
using velkan::tools::read_file;

struct SourceFile {
  std::string path;
  std::string text;
  Edition edition = Edition::E2021;
};

// The lexed form of a file, kept for the parse-only benchmark.
struct LexedFile {
  const SourceFile* file;
  std::unique_ptr<syntax::SourceMap> sources;
  std::unique_ptr<syntax::Arena> arena;
  syntax::TokenStream tokens;
};

std::vector<SourceFile> g_files;
std::vector<LexedFile> g_lexed;
size_t g_bytes = 0;
size_t g_tokens = 0;

auto env_or(const char* name, std::string fallback) -> std::string {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// Fields of a tab-separated line.
auto split_tabs(std::string_view line) -> std::vector<std::string_view> {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// Lexes and parses `text`; true when the parser accepts it.
auto parses(std::string_view text, Edition edition) -> bool {
  constexpr std::string_view file_name = "<source>";
  syntax::SourceMap sources;
  syntax::Arena arena;
  auto lexed = syntax::lex(text, sources, arena, file_name, edition);
  if (!lexed) return false;
  syntax::ParseState state(arena, syntax::ParseOptions{edition});
  return syntax::parse_whole(lexed.stream().entries(), state,
                             syntax::parse_file) != nullptr;
}

auto load_corpus(const std::string& files, const std::string& verdicts,
                 size_t count) -> bool {
  std::ifstream list(files.empty() ? verdicts : files);
  if (!list) {
    std::fprintf(stderr, "parse-bench: cannot read %s%s%s\n",
                 (files.empty() ? verdicts : files).c_str(),
                 files.empty() ? ": " : "",
                 files.empty() ? velkan::tools::kCorpusHint : "");
    return false;
  }
  size_t listed = 0;
  size_t rejected = 0;
  size_t missing = 0;
  std::string line;
  while (listed < count && std::getline(list, line)) {
    auto fields = split_tabs(line);
    SourceFile file;
    file.path = std::string(fields[0]);
    if (files.empty()) {
      if (fields.size() < 3 || fields[2] != "ok") continue;
      file.edition =
          syntax::edition_from_year(fields[1]).value_or(Edition::E2021);
    } else if (fields.size() > 1) {
      file.edition =
          syntax::edition_from_year(fields[1]).value_or(Edition::E2021);
    }
    if (file.path.empty()) continue;
    ++listed;
    if (!read_file(file.path, file.text)) {
      ++missing;
      continue;
    }
    if (!parses(file.text, file.edition)) {
      ++rejected;
      continue;
    }
    g_files.push_back(std::move(file));
  }
  for (const SourceFile& file : g_files) {
    LexedFile lexed{&file,
                    std::make_unique<syntax::SourceMap>(),
                    std::make_unique<syntax::Arena>(),
                    {}};
    auto result = syntax::lex(file.text, *lexed.sources, *lexed.arena,
                              file.path, file.edition);
    lexed.tokens = std::move(result.stream());
    g_bytes += file.text.size();
    g_tokens += lexed.tokens.size();
    g_lexed.push_back(std::move(lexed));
  }
  std::fprintf(stderr,
               "parse-bench: %zu files listed, %zu missing, %zu rejected by "
               "the parser; measuring %zu files, %.1f MB, %zu tokens\n",
               listed, missing, rejected, g_files.size(), g_bytes / 1e6,
               g_tokens);
  return !g_files.empty();
}

void set_rates(benchmark::State& state, size_t bytes, size_t tokens) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens),
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["time_per_token"] =
      benchmark::Counter(static_cast<double>(tokens),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

// Lex, parse and print one text; returns the number of lexed entries.
struct PipelineStats {
  size_t tokens = 0;
  size_t lex_arena = 0;
  size_t parse_arena = 0;
  size_t stream_bytes = 0;
};

auto lex_parse_print(std::string_view text, Edition edition) -> PipelineStats {
  PipelineStats stats;
  syntax::SourceMap sources;
  syntax::Arena lex_arena;
  auto lexed = syntax::lex(text, sources, lex_arena, "<source>", edition);
  syntax::TokenSlice tokens = lexed.stream().entries();
  stats.tokens = tokens.size();
  stats.lex_arena = lex_arena.bytes_used();
  stats.stream_bytes = tokens.size() * sizeof(syntax::Token);
  syntax::Arena arena;
  syntax::ParseState state(arena, syntax::ParseOptions{edition});
  syntax::File* file = syntax::parse_whole(tokens, state, syntax::parse_file);
  if (file == nullptr) return stats;
  syntax::TokenStream printed;
  printed.reserve(tokens.size());
  syntax::print(*file, printed);
  benchmark::DoNotOptimize(printed.entries().data());
  stats.parse_arena = arena.bytes_used();
  return stats;
}

void corpus_lex(benchmark::State& state) {
  for (auto _ : state) {
    for (const SourceFile& file : g_files) {
      syntax::SourceMap sources;
      syntax::Arena arena;
      auto lexed =
          syntax::lex(file.text, sources, arena, file.path, file.edition);
      benchmark::DoNotOptimize(lexed.stream().entries().data());
    }
  }
  set_rates(state, g_bytes, g_tokens);
}

void corpus_parse_print(benchmark::State& state) {
  for (auto _ : state) {
    for (const LexedFile& lexed : g_lexed) {
      syntax::Arena arena;
      syntax::ParseState parse_state(arena,
                                     syntax::ParseOptions{lexed.file->edition});
      syntax::File* file = syntax::parse_whole(lexed.tokens.entries(),
                                               parse_state, syntax::parse_file);
      syntax::TokenStream printed;
      printed.reserve(lexed.tokens.size());
      syntax::print(*file, printed);
      benchmark::DoNotOptimize(printed.entries().data());
    }
  }
  set_rates(state, g_bytes, g_tokens);
}

// The files' trees, parsed once, for the print-only benchmark.
struct ParsedFile {
  std::unique_ptr<syntax::Arena> arena;
  syntax::File* file;
};

void corpus_print(benchmark::State& state) {
  std::vector<ParsedFile> parsed;
  for (const LexedFile& lexed : g_lexed) {
    auto arena = std::make_unique<syntax::Arena>();
    syntax::ParseState parse_state(*arena,
                                   syntax::ParseOptions{lexed.file->edition});
    syntax::File* file = syntax::parse_whole(lexed.tokens.entries(),
                                             parse_state, syntax::parse_file);
    parsed.push_back({std::move(arena), file});
  }
  syntax::TokenStream printed;
  for (auto _ : state) {
    for (const ParsedFile& tree : parsed) {
      printed.clear();
      syntax::print(*tree.file, printed);
      benchmark::DoNotOptimize(printed.entries().data());
    }
  }
  set_rates(state, g_bytes, g_tokens);
}

void corpus_lex_parse_print(benchmark::State& state) {
  for (auto _ : state) {
    for (const SourceFile& file : g_files) {
      benchmark::DoNotOptimize(lex_parse_print(file.text, file.edition));
    }
  }
  set_rates(state, g_bytes, g_tokens);
}

// A text of at least `size` bytes: corpus files of edition 2018 or later,
// each inside `mod m<i> { ... }` so that their inner attributes stay valid,
// repeated from the start when the corpus runs out. Files that do not parse
// inside a module are left out.
auto synthetic_text(size_t size) -> std::string {
  std::vector<std::string> pieces;
  size_t piece_bytes = 0;
  for (const SourceFile& file : g_files) {
    if (file.edition == Edition::E2015) continue;
    std::string piece =
        "mod m" + std::to_string(pieces.size()) + " {\n" + file.text + "\n}\n";
    if (!parses(piece, Edition::E2021)) continue;
    piece_bytes += piece.size();
    pieces.push_back(std::move(piece));
    if (piece_bytes >= size) break;
  }
  std::string text;
  text.reserve(size + (1 << 16));
  for (size_t i = 0; text.size() < size && !pieces.empty(); ++i) {
    text += pieces[i % pieces.size()];
  }
  return text;
}

// The synthetic text of each size, built once for all repetitions; empty
// when it does not parse.
auto synthetic_text_cached(size_t size) -> const std::string& {
  static std::map<size_t, std::string> texts;
  auto [it, inserted] = texts.try_emplace(size);
  if (inserted) {
    it->second = synthetic_text(size);
    if (!parses(it->second, Edition::E2021)) it->second.clear();
  }
  return it->second;
}

void synthetic_size(benchmark::State& state) {
  const std::string& text =
      synthetic_text_cached(static_cast<size_t>(state.range(0)));
  if (text.empty()) {
    state.SkipWithError("the synthetic text does not parse");
    return;
  }
  PipelineStats stats;
  for (auto _ : state) stats = lex_parse_print(text, Edition::E2021);
  set_rates(state, text.size(), stats.tokens);

  g_heap_live = 0;
  g_heap_peak = 0;
  g_counting = true;
  stats = lex_parse_print(text, Edition::E2021);
  g_counting = false;
  size_t heap_peak = g_heap_peak;
  auto per_token = [&](size_t bytes) {
    return static_cast<double>(bytes) / static_cast<double>(stats.tokens);
  };
  state.counters["arena_B/tok"] =
      per_token(stats.lex_arena + stats.parse_arena);
  state.counters["stream_B/tok"] = per_token(stats.stream_bytes);
  state.counters["heap_peak_B/tok"] = per_token(heap_peak);
  state.counters["source_B/tok"] = per_token(text.size());
}

}  // namespace

auto main(int argc, char** argv) -> int {
  benchmark::Initialize(&argc, argv);
  std::string files = env_or("VELKAN_BENCH_FILES", "");
  std::string verdicts =
      env_or("VELKAN_BENCH_VERDICTS", velkan::tools::default_verdicts());
  size_t count =
      std::strtoull(env_or("VELKAN_BENCH_COUNT", "2000").c_str(), nullptr, 10);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--files" && has_value) {
      files = argv[++i];
    } else if (arg == "--verdicts" && has_value) {
      verdicts = argv[++i];
    } else if (arg == "--count" && has_value) {
      count = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "parse-bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (!load_corpus(files, verdicts, count)) return 1;

  benchmark::RegisterBenchmark("Corpus/Lex", corpus_lex)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Corpus/ParsePrint", corpus_parse_print)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Corpus/Print", corpus_print)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Corpus/LexParsePrint", corpus_lex_parse_print)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Size", synthetic_size)
      ->Arg(10'000)
      ->Arg(100'000)
      ->Arg(1'000'000)
      ->Arg(10'000'000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
