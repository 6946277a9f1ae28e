// SourceMap: the span host of tests and tools. It owns the texts that were
// lexed and hands out span handles, each naming a byte range of one text.
//
// Lines and columns are 1-based, and a column counts characters (Unicode
// scalar values), not bytes: what rustc prints in its diagnostics
// (`file.rs:3:14`) and what `proc_macro::Span::line/column` answer. A
// leading byte order mark is not counted.
#pragma once

#include "syntax/check.h"
#include "syntax/integers.h"
#include "syntax/move.h"
#include "syntax/span.h"
#include "syntax/string.h"
#include "syntax/string_view.h"
#include "syntax/vector.h"

namespace syntax {

struct ByteRange {
  uint32_t start = 0;
  uint32_t end = 0;  // one past the last byte
};

struct LineColumn {
  uint32_t line = 0;    // 1-based; 0 for a span that has no location
  uint32_t column = 0;  // 1-based, in characters
};

class SourceMap {
 public:
  // Handle of one source text within this map.
  using FileId = uint32_t;

  SourceMap() = default;
  SourceMap(const SourceMap&) = delete;
  auto operator=(const SourceMap&) -> SourceMap& = delete;

  // Registers a text that spans will point into. The map does not copy it:
  // `text` must outlive the map (a string literal, or a buffer the caller
  // keeps). `name` is used in descriptions only.
  [[nodiscard]] auto add_file(StringView name, StringView text) -> FileId;

  // A new span handle for bytes [start, end) of `file`. The lexer makes
  // one per token: inline.
  [[nodiscard]] auto make_span(FileId file, uint32_t start, uint32_t end)
      -> Span {
    check(
        file < files_.size() && start <= end && end <= files_[file].text.size(),
        "a span outside its file");
    spans_.push_back({file, {start, end}});
    uint32_t handle =
        Span::kFirstHostHandle + static_cast<uint32_t>(spans_.size() - 1);
    check((handle & Span::kMixedSiteHygieneBit) == 0,
          "more spans than handles");
    return Span(handle);
  }

  // True for handles this map handed out (with or without the mixed-site
  // hygiene bit); false for the call site, the mixed site and unknown
  // handles.
  [[nodiscard]] auto has_location(Span span) const -> bool;

  // The byte range of `span` (through its location), or {0, 0} when it has
  // none.
  [[nodiscard]] auto range(Span span) const -> ByteRange;
  [[nodiscard]] auto file(Span span) const -> FileId;
  [[nodiscard]] auto file_text(FileId file) const -> StringView;
  [[nodiscard]] auto file_name(FileId file) const -> StringView;
  // The source text the span covers ("" without a location).
  [[nodiscard]] auto text(Span span) const -> StringView;

  // Line and column of the span's first byte; {0, 0} without a location.
  [[nodiscard]] auto start(Span span) const -> LineColumn;
  // Line and column just past the span's last byte.
  [[nodiscard]] auto end(Span span) const -> LineColumn;

  // "line:col" of the start, "call_site" / "mixed_site" for the reserved
  // handles, "?" for an unknown handle. A span with the mixed-site hygiene
  // bit describes its location.
  [[nodiscard]] auto describe(Span span) const -> String;

  [[nodiscard]] auto span_count() const -> size_t { return spans_.size(); }

 private:
  struct File {
    StringView name;
    StringView text;
    Vector<uint32_t> line_starts;  // byte offset of each line
  };
  struct Entry {
    FileId file;
    ByteRange range;
  };

  [[nodiscard]] auto entry(Span span) const -> const Entry*;
  [[nodiscard]] auto position(FileId file, uint32_t offset) const -> LineColumn;

  Vector<File> files_;
  Vector<Entry> spans_;  // spans_[i] is handle kFirstHostHandle + i
};

}  // namespace syntax
