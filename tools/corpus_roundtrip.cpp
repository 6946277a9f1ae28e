// corpus-roundtrip: lexes, parses and prints every file of the real-world
// Rust corpus and checks that the printed tokens are the lexed ones, token
// for token (kinds, texts, spacing, delimiters, spans). Failures are grouped
// by their first error message, with a few example locations each.
//
//   corpus-roundtrip [--verdicts verdicts.tsv] [--files list.txt]
//                    [--filter TEXT] [--sample K] [--limit N]
//                    [--skip-generated] [--jobs N] [--report FILE]
//                    [--failures FILE] [--examples N] [--min-pass PERCENT]
//
// The verdicts file lists the corpus (path, edition, rustc's status, ...);
// only files rustc's parser accepts with their own edition (status `ok`) are
// checked. A --files list (one path per line, optionally a tab and an
// edition) replaces that selection; editions it leaves out come from the
// verdicts file. Files that are not installed are counted and skipped.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "corpus_location.h"
#include "read_file.h"
#include "scanned_input.h"
#include "syntax/arena.h"
#include "syntax/compare.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/source_map.h"

namespace {

using syntax::Edition;
using velkan::tools::read_file;

// Directories of machine-generated code (about 1.5 M lines), left out by
// --skip-generated.
constexpr std::string_view kGeneratedDirs[] = {
    "/compile-benchmarks/stm32f4-",
    "/compile-benchmarks/large-workspace/",
};

// Zero means "no cap" for limit and "one worker per core" for jobs. The values here apply when an
// option is not given, and parse_options overwrites them in place.
struct Options {
  std::string verdicts = velkan::tools::default_verdicts();
  std::string files;
  std::string filter;
  std::string report = "corpus-report.txt";
  std::string failures;
  // Used as a divisor in select_jobs, so it must not be 0; parse_options refuses that value.
  size_t sample = 1;
  size_t limit = 0;
  size_t jobs = 0;
  size_t examples = 2;
  double min_pass = 0;
  bool skip_generated = false;
};

struct Job {
  std::string path;
  Edition edition = Edition::E2021;
};

enum class Outcome { Pass, Missing, Fail };

// One slot per job, written by the worker that takes the job and read by main after the workers
// are joined. It holds strings of its own because the arena, source map and text of check_file are
// gone by then.
struct Result {
  Outcome outcome = Outcome::Missing;
  // Files are grouped by exact equality of this text, so it must hold nothing specific to one
  // file; that belongs in location and detail.
  std::string key;       // the failure class: the first error message
  std::string location;  // path:line:col
  std::string detail;    // what differs, for round-trip mismatches
  size_t bytes = 0;
  double seconds = 0;
};

// Empty fields are kept: "a\t\tb" gives "a", "" and "b". An empty line gives one empty field, so
// the result has at least one element. The views point into the caller's line and go stale when
// that line is read over.
auto split_tabs(std::string_view line) -> std::vector<std::string_view> {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// The directory may stand anywhere in the path, but needs a slash before it. The first entry ends
// in a dash rather than a slash, so it matches each directory whose name begins that way.
auto is_generated(std::string_view path) -> bool {
  for (std::string_view dir : kGeneratedDirs) {
    if (path.find(dir) != std::string_view::npos) return true;
  }
  return false;
}

// The jobs the options select, in the order of the verdicts (or files) list.
auto select_jobs(const Options& options, std::vector<Job>& jobs) -> bool {
  std::ifstream verdicts(options.verdicts);
  if (!verdicts) {
    std::cerr << "corpus-roundtrip: cannot read " << options.verdicts << ": "
              << velkan::tools::kCorpusHint << "\n";
    return false;
  }
  // Both lists end up here first; the filter, sample and limit then apply to either in the same
  // way.
  std::vector<Job> candidates;
  std::unordered_map<std::string, Edition> editions;
  std::string line;
  while (std::getline(verdicts, line)) {
    auto fields = split_tabs(line);
    // Short rows are dropped, and so are rows whose second field is not an edition, which would
    // include a line of column titles.
    if (fields.size() < 3) continue;
    auto edition = syntax::edition_from_year(fields[1]);
    if (!edition) continue;
    std::string path(fields[0]);
    // Recorded before the status is looked at, since a --files list may name files that are not
    // `ok` and still needs their edition. On a repeated path, emplace keeps the first edition. The
    // path is copied here because the next statement may move it away.
    editions.emplace(path, *edition);
    if (fields[2] == "ok") candidates.push_back({std::move(path), *edition});
  }
  if (!options.files.empty()) {
    std::ifstream list(options.files);
    if (!list) {
      std::cerr << "corpus-roundtrip: cannot read " << options.files << "\n";
      return false;
    }
    // The list replaces the verdicts' selection rather than adding to it; what was read above
    // still serves through the editions map.
    candidates.clear();
    while (std::getline(list, line)) {
      auto fields = split_tabs(line);
      if (fields[0].empty()) continue;
      std::string path(fields[0]);
      syntax::Optional<Edition> edition;
      if (fields.size() > 1) edition = syntax::edition_from_year(fields[1]);
      // Reached both when the edition column is absent and when it does not read as an edition.
      // The verdicts' edition comes next, then 2021 for a path they do not list.
      if (!edition) {
        auto known = editions.find(path);
        edition = known != editions.end() ? known->second : Edition::E2021;
      }
      candidates.push_back({std::move(path), *edition});
    }
  }
  // Counts the candidates that pass the filters, not all of them, so sampling takes every K-th
  // file of what is left. With --sample 3 the files numbered 0, 3 and 6 are kept.
  size_t index = 0;
  for (Job& job : candidates) {
    if (!options.filter.empty() &&
        job.path.find(options.filter) == std::string::npos) {
      continue;
    }
    if (options.skip_generated && is_generated(job.path)) continue;
    if (index++ % options.sample != 0) continue;
    jobs.push_back(std::move(job));
    // The limit counts files kept after sampling: --sample 10 --limit 5 takes numbers 0, 10, 20,
    // 30 and 40 of the filtered list.
    if (options.limit != 0 && jobs.size() == options.limit) break;
  }
  return true;
}

// "path:line:col" for a span of the file, or the end of the file for spans
// without a location (errors at the end of the input stand at the call
// site).
auto describe(const syntax::SourceMap& sources, std::string_view path,
              syntax::Span span, std::string_view text) -> std::string {
  std::string where(path);
  if (sources.has_location(span)) {
    return where + ":" + sources.describe(span);
  }
  size_t lines = std::count(text.begin(), text.end(), '\n');
  return where + ":" + std::to_string(lines + 1) + " (end of file)";
}

// Cuts a slice down to its leading tree, a single token or a whole group, so that a report line
// quotes one thing and not the rest of the file. The minimum keeps the cut within the slice when
// the tree's size reaches past its end.
auto first_tree(syntax::TokenSlice trees) -> syntax::TokenSlice {
  return trees.first(std::min(syntax::tree_size(trees), trees.size()));
}

// Shortens a token text for a report line.
auto clip(std::string text, size_t max = 80) -> std::string {
  // The limit counts bytes of the text itself; the " ..." comes on top, so a clipped text is max +
  // 4 bytes long.
  if (text.size() > max) text = text.substr(0, max) + " ...";
  return text;
}

// Every trait and trait impl of the file, each method made `async` and then
// every other one, expands the same from the whole input and from the input
// as the proc-macro layer sends it, with the groups it finds opaque in
// method bodies, and the bodies of the methods left sync, left out.
void check_scanned_bodies(const syntax::File& file,
                          const syntax::SourceMap& sources, const Job& job,
                          const std::string& text, Result& result) {
  for (const syntax::Item* item : file.items) {
    const auto* impl = syntax::dyn_cast<syntax::ItemImpl>(item);
    // Inherent impls, which have no trait path, are passed over, as are all other kinds of item.
    // For a trait, impl is null, but the first test has already settled the matter.
    if (!syntax::isa<syntax::ItemTrait>(item) &&
        (impl == nullptr || impl->trait_path == nullptr)) {
      continue;
    }
    syntax::TokenStream printed;
    syntax::print(*item, printed);
    for (const bool every_other : {false, true}) {
      const syntax::TokenStream item_tokens =
          velkan::tools::with_async_methods(printed.entries(), every_other);
      size_t opaque = 0;
      std::string parted = velkan::tools::scanned_output_difference(
          {}, item_tokens.entries(), opaque);
      // An empty string means the two expansions agree. The first disagreement ends the check for
      // the whole file, since a Result has room for one failure.
      if (parted.empty()) continue;
      result.outcome = Outcome::Fail;
      result.key = "scanned input: opaque groups change the expansion";
      result.location =
          describe(sources, job.path, item_tokens.entries()[0].span(), text);
      result.detail = parted;
      return;
    }
  }
}

// Runs one file through lexing, parsing, printing and comparing, and stops at the first step that
// goes wrong. Everything it builds is local to the call and the outcome goes into the caller's
// slot, so workers can run it side by side on different jobs.
void check_file(const Job& job, Result& result) {
  auto start = std::chrono::steady_clock::now();
  std::string text;
  if (!read_file(job.path, text)) {
    // Returning here leaves bytes and seconds at 0, so a file that cannot be read adds nothing to
    // the throughput figures.
    result.outcome = Outcome::Missing;
    return;
  }
  result.bytes = text.size();
  // The tokens, the tree and the spans are used together with these two until the end of the
  // function, so both are declared outside the branches below.
  syntax::Arena arena;
  syntax::SourceMap sources;
  auto lexed = syntax::lex(text, sources, arena, job.path, job.edition);
  // Failure is assumed from here on, and one branch below turns it into a pass. A new branch that
  // sets only a key is therefore still counted as failed.
  result.outcome = Outcome::Fail;
  if (!lexed) {
    result.key = "lex: " + lexed.error().message();
    result.location = describe(sources, job.path, lexed.error().span(), text);
  } else {
    syntax::TokenSlice tokens = lexed.stream().entries();
    syntax::ParseState state(arena, syntax::ParseOptions{job.edition});
    syntax::File* file = syntax::parse_whole(tokens, state, syntax::parse_file);
    if (file == nullptr) {
      // A null file need not come with a recorded error, so failed() is asked before error() is
      // read, both here and for the span.
      result.key = state.failed() ? state.error().message()
                                  : std::string("parse failed without error");
      result.location = describe(
          sources, job.path,
          state.failed() ? state.error().span() : syntax::Span(), text);
    } else {
      syntax::TokenStream printed;
      printed.reserve(tokens.size());
      syntax::print(*file, printed);
      syntax::TokenSlice out = printed.entries();
      // The result is the index of the first token that differs, or nothing when the sequences are
      // equal. The index may equal the length of the shorter sequence, so the two length tests
      // below must come before either slice is indexed.
      auto diff = syntax::first_difference(tokens, out);
      if (!diff) {
        result.outcome = Outcome::Pass;
        // Must follow the assignment of Pass: it writes to the result only on a failure, and then
        // turns the outcome back to Fail.
        check_scanned_bodies(*file, sources, job, text, result);
      } else if (*diff >= out.size()) {
        result.key = "round trip: printed tokens stop early";
        result.location =
            describe(sources, job.path, tokens[*diff].span(), text);
        result.detail = "missing `" +
                        clip(to_string(first_tree(tokens.subspan(*diff)))) +
                        "`";
      } else if (*diff >= tokens.size()) {
        result.key = "round trip: printed extra tokens";
        // An extra token has no counterpart in the source to point at, so an empty span is passed
        // instead of a position.
        result.location = describe(sources, job.path, syntax::Span(), text);
        result.detail =
            "extra `" + clip(to_string(first_tree(out.subspan(*diff)))) + "`";
      } else {
        const syntax::Token& a = tokens[*diff];
        const syntax::Token& b = out[*diff];
        // When kind, text and character all agree, the difference lies in something the message
        // text would not show, so it gets a key of its own. Otherwise the report would quote what
        // look like two identical tokens.
        bool same_text =
            a.kind() == b.kind() && a.text() == b.text() && a.ch() == b.ch();
        result.key = same_text
                         ? "round trip: token printed with another span or "
                           "spacing"
                         : "round trip: printed another token";
        result.location = describe(sources, job.path, a.span(), text);
        result.detail = "expected `" +
                        clip(to_string(first_tree(tokens.subspan(*diff)))) +
                        "`, printed `" +
                        clip(to_string(first_tree(out.subspan(*diff)))) + "`";
      }
    }
  }
  // Covers reading, lexing, parsing, printing and the scanned-body check, for passing and failing
  // files alike. The slowest-files list is sorted by it.
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
}

// The file each worker is on, for the crash message: a parser bug that
// crashes should name its input.
constexpr size_t kMaxJobs = 256;
// Each entry points into the path of a job, or is null while its worker has none. The jobs must
// therefore stay unchanged while workers run. The entries are atomic because on_crash may read
// them from another thread.
std::atomic<const char*> g_current[kMaxJobs];
// How many entries of g_current are in use. It is set before the handlers are installed and the
// threads start, and does not change afterwards.
size_t g_workers = 0;

// Called from a signal handler, where streams and stdio must not be used: the crash may have
// interrupted them while they held a lock. Hence the bare write to standard error. Its result is
// taken and dropped, as nothing useful can be done about a failed write here.
void write_str(const char* text) {
  ssize_t ignored = ::write(2, text, std::strlen(text));
  (void)ignored;
}

// Names the file of every busy worker, because the handler does not know which of them crashed.
// With 8 workers up to 8 paths are printed, and --jobs 1 narrows it to one.
extern "C" void on_crash(int signal) {
  write_str("\ncorpus-roundtrip: crashed (signal ");
  // The last case stands for SIGFPE because main installs this handler for just these four
  // signals; a fifth would need a name of its own here.
  write_str(signal == SIGSEGV   ? "SIGSEGV"
            : signal == SIGABRT ? "SIGABRT"
            : signal == SIGBUS  ? "SIGBUS"
                                : "SIGFPE");
  write_str(") while checking:\n");
  for (size_t i = 0; i < g_workers; ++i) {
    const char* path = g_current[i].load();
    if (path == nullptr) continue;
    write_str("  ");
    write_str(path);
    write_str("\n");
  }
  // The default action must be back before the signal is raised again, or this handler would be
  // entered anew. The process then still ends by the original signal, which the calling shell or
  // script can see.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Takes a decimal number that fills the whole text: "12" is accepted, "12x" and "" are not. On
// failure out keeps its former value.
auto parse_size(const char* text, size_t& out) -> bool {
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0') return false;
  out = static_cast<size_t>(value);
  return true;
}

void usage() {
  std::cerr
      << "usage: corpus-roundtrip [options]\n"
         "  --verdicts FILE    corpus list (default "
      << velkan::tools::default_verdicts()
      << ")\n"
         "  --files FILE       check these paths instead (path[TAB edition])\n"
         "  --filter TEXT      only paths containing TEXT\n"
         "  --sample K         every K-th selected file\n"
         "  --limit N          at most N files\n"
         "  --skip-generated   leave out the generated-code directories\n"
         "  --jobs N           worker threads (default: all cores)\n"
         "  --report FILE      where the report goes (default "
         "corpus-report.txt)\n"
         "  --failures FILE    also write the failing paths, for --files\n"
         "  --examples N       example locations per failure class (2)\n"
         "  --min-pass PCT     exit 1 when fewer than PCT% pass\n";
}

// Fills options from left to right, so a repeated option takes its last value. False covers both
// an error and a request for help; in either case main prints the usage and exits with 2.
auto parse_options(int argc, char** argv, Options& options) -> bool {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      // Moves i on to the value, so the loop does not read it as an option. It gives null when the
      // option is the last argument.
      return i + 1 < argc ? argv[++i] : nullptr;
    };
    const char* v = nullptr;
    bool ok = true;
    // Options without a value must be dealt with before value() is called, which would otherwise
    // swallow the argument after them.
    if (arg == "--skip-generated") {
      options.skip_generated = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") return false;
    v = value();
    if (v == nullptr) {
      std::cerr << "corpus-roundtrip: " << arg << " needs a value\n";
      return false;
    }
    if (arg == "--verdicts") {
      options.verdicts = v;
    } else if (arg == "--files") {
      options.files = v;
    } else if (arg == "--filter") {
      options.filter = v;
    } else if (arg == "--report") {
      options.report = v;
    } else if (arg == "--failures") {
      options.failures = v;
    } else if (arg == "--sample") {
      ok = parse_size(v, options.sample) && options.sample > 0;
    } else if (arg == "--limit") {
      ok = parse_size(v, options.limit);
    } else if (arg == "--jobs") {
      ok = parse_size(v, options.jobs);
    } else if (arg == "--examples") {
      ok = parse_size(v, options.examples);
    } else if (arg == "--min-pass") {
      char* end = nullptr;
      options.min_pass = std::strtod(v, &end);
      // As in parse_size, something must have been read and nothing may follow: "99.5" is
      // accepted, "99.5%" is not.
      ok = end != v && *end == '\0';
    } else {
      std::cerr << "corpus-roundtrip: unknown option " << arg << "\n";
      return false;
    }
    if (!ok) {
      std::cerr << "corpus-roundtrip: bad value for " << arg << ": " << v
                << "\n";
      return false;
    }
  }
  return true;
}

// The indices are added in job order, so front() is the first failing file of the class in list
// order.
struct FailureClass {
  std::string key;
  std::vector<size_t> files;  // indices into the jobs
};

// Nothing out of nothing counts as 100%, which avoids dividing by zero and agrees with the pass
// rate main computes. For example, 1 of 3 gives "33.33%".
auto format_percent(size_t part, size_t whole) -> std::string {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f%%",
                whole == 0 ? 100.0 : 100.0 * double(part) / double(whole));
  return buffer;
}

}  // namespace

// Exits with 2 when the options or the lists cannot be used, with 1 when the pass rate is below
// --min-pass, and with 0 otherwise. As --min-pass defaults to 0, failing files alone do not change
// the exit status.
auto main(int argc, char** argv) -> int {
  Options options;
  if (!parse_options(argc, argv, options)) {
    usage();
    return 2;
  }
  std::vector<Job> jobs;
  if (!select_jobs(options, jobs)) return 2;

  // hardware_concurrency may return 0 when the number of cores is unknown, hence the minimum of 1.
  size_t workers = options.jobs != 0
                       ? options.jobs
                       : std::max(1u, std::thread::hardware_concurrency());
  // g_current has kMaxJobs entries, so more workers would write past it. More workers than files
  // would be idle: --jobs 8 with 3 files starts 3. An empty selection still gets one worker, which
  // finds nothing to do.
  workers = std::min({workers, kMaxJobs, std::max<size_t>(jobs.size(), 1)});
  g_workers = workers;
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
    std::signal(signal, on_crash);
  }

  // Sized before the threads start and not resized while they run, as workers hold references to
  // its elements. Each writes just the elements whose index it drew, so no lock is needed.
  std::vector<Result> results(jobs.size());
  std::atomic<size_t> next{0};
  auto start = std::chrono::steady_clock::now();
  auto work = [&](size_t worker) {
    while (true) {
      // Hands each index to exactly one worker, and a worker stuck on a large file does not hold
      // up the others. Every worker draws one index past the end before it stops.
      size_t i = next.fetch_add(1);
      if (i >= jobs.size()) break;
      g_current[worker].store(jobs[i].path.c_str());
      check_file(jobs[i], results[i]);
    }
    g_current[worker].store(nullptr);
  };
  std::vector<std::thread> threads;
  // The main thread acts as worker 0 below, so one thread fewer than the worker count is started.
  for (size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
  work(0);
  // The tally reads the results without a lock, which is allowed only once every worker has
  // finished.
  for (std::thread& thread : threads) thread.join();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();

  // Tally.
  size_t passed = 0, failed = 0, missing = 0, bytes = 0;
  std::map<std::string, FailureClass> classes;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const Result& result = results[i];
    bytes += result.bytes;
    switch (result.outcome) {
      case Outcome::Pass:
        ++passed;
        break;
      case Outcome::Missing:
        ++missing;
        break;
      case Outcome::Fail: {
        ++failed;
        FailureClass& group = classes[result.key];
        group.key = result.key;
        group.files.push_back(i);
        break;
      }
    }
  }
  std::vector<const FailureClass*> sorted;
  // The pointers refer to values inside the map, which is not changed from here on.
  for (const auto& [key, group] : classes) sorted.push_back(&group);
  // The map yields the classes by key, and the stable sort keeps that order among classes of equal
  // size. Equal results thus give the classes in the same order, however the threads were
  // scheduled.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const FailureClass* a, const FailureClass* b) {
                     return a->files.size() > b->files.size();
                   });
  std::vector<size_t> slowest;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (results[i].outcome != Outcome::Missing) slowest.push_back(i);
  }
  // partial_sort needs its middle iterator within the range, so the count is capped for runs of
  // fewer than five files.
  size_t slow_count = std::min<size_t>(5, slowest.size());
  std::partial_sort(slowest.begin(), slowest.begin() + slow_count,
                    slowest.end(), [&](size_t a, size_t b) {
                      return results[a].seconds > results[b].seconds;
                    });
  slowest.resize(slow_count);

  size_t checked = passed + failed;
  std::ostringstream summary;
  char line[256];
  summary << "corpus round trip: " << passed << " of " << checked
          << " files pass (" << format_percent(passed, checked) << "), "
          << failed << " fail in " << classes.size() << " classes";
  if (missing != 0) summary << ", " << missing << " not installed (skipped)";
  summary << "\n";
  std::snprintf(line, sizeof line,
                "time: %.1f s on %zu threads, %.1f MB read (%.1f MB/s)\n",
                seconds, workers, double(bytes) / 1e6,
                seconds > 0 ? double(bytes) / 1e6 / seconds : 0.0);
  summary << line;

  std::ostringstream report;
  report << summary.str() << "\nfailures by first error (files, message):\n";
  for (const FailureClass* group : sorted) {
    report << "\n" << group->files.size() << "\t" << group->key << "\n";
    size_t shown = std::min(options.examples, group->files.size());
    for (size_t k = 0; k < shown; ++k) {
      const Result& result = results[group->files[k]];
      report << "\t\t" << result.location;
      if (!result.detail.empty()) report << ": " << result.detail;
      report << "\n";
    }
  }
  report << "\nslowest files:\n";
  for (size_t i : slowest) {
    std::snprintf(line, sizeof line, "\t%.3f s\t%zu bytes\t",
                  results[i].seconds, results[i].bytes);
    // The path is streamed on its own rather than formatted into the fixed buffer, where a long
    // one would be cut short.
    report << line << jobs[i].path << "\n";
  }

  std::ofstream(options.report) << report.str();
  // Paths are written without an edition, so a later --files run looks the edition up in the
  // verdicts.
  if (!options.failures.empty()) {
    std::ofstream list(options.failures);
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (results[i].outcome == Outcome::Fail) list << jobs[i].path << "\n";
    }
  }

  std::cout << summary.str();
  size_t top = std::min<size_t>(10, sorted.size());
  if (top != 0) std::cout << "top failure classes (files, message):\n";
  for (size_t k = 0; k < top; ++k) {
    const FailureClass* group = sorted[k];
    // A class is created together with its first file, so front() exists.
    const Result& example = results[group->files.front()];
    std::cout << "  " << group->files.size() << "\t" << clip(group->key, 100)
              << "\n\t\te.g. " << example.location << "\n";
  }
  std::cout << "report: " << options.report << "\n";

  // Missing files are in neither number, so an incomplete corpus does not lower the rate. If
  // nothing was checked the rate is 100 and the threshold is met by any percentage up to that.
  double rate = checked == 0 ? 100.0 : 100.0 * double(passed) / double(checked);
  // The small margin keeps a rate equal to the threshold from failing through floating-point
  // rounding.
  return rate + 1e-9 < options.min_pass ? 1 : 0;
}
