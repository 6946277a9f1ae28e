// Where the real-world corpus is, for the tools and benchmarks that read it:
// VELKAN_CORPUS_DIR if set, else ../shared/corpus beside the checkout (the
// build compiles the checkout's directory in as VELKAN_SOURCE_DIR).
#pragma once

#include <cstdlib>
#include <string>

#ifndef VELKAN_SOURCE_DIR
#define VELKAN_SOURCE_DIR "."
#endif

namespace velkan::tools {

inline auto corpus_dir() -> std::string {
  const char* dir = std::getenv("VELKAN_CORPUS_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return VELKAN_SOURCE_DIR "/../shared/corpus";
}

// The corpus's list of files with rustc's verdict on each.
inline auto default_verdicts() -> std::string {
  return corpus_dir() + "/verdicts.tsv";
}

// Said when the verdicts cannot be read: how to get the corpus.
inline constexpr const char* kCorpusHint =
    "the corpus is the project's shared/corpus directory: put it beside the "
    "checkout as ../shared/corpus, or set VELKAN_CORPUS_DIR to it";

}  // namespace velkan::tools
