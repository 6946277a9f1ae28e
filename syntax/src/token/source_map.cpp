/*
 * Keeps the added source files and answers which file, bytes, text, line and column a span stands
 * for. Adding a file records where its lines start, and position() searches those starts. Span
 * queries go through entry(), which turns the span's location handle into an index into spans_.
 * When it finds nothing, they return an empty or default value.
 */
#include "syntax/source_map.h"

#include <cstring>

#include "syntax/algorithm.h"
#include "syntax/string.h"

namespace syntax {

namespace {

constexpr StringView kByteOrderMark = "\xEF\xBB\xBF";

auto is_utf8_continuation(char byte) -> bool {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

// The returned id is the file's index in files_. Line starts begin with 0, so an empty text still
// has one line; "ab\ncd" gives 0 and 3. Offsets are stored in 32 bits.
auto SourceMap::add_file(StringView name, StringView text) -> FileId {
  File file{name, text, Vector<uint32_t>(1, 0)};
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const char* p = begin; p != end; ++p) {
    p = static_cast<const char*>(
        std::memchr(p, '\n', static_cast<size_t>(end - p)));
    // Leaves before the loop's ++p would step on from a null pointer.
    if (p == nullptr) break;
    file.line_starts.push_back(static_cast<uint32_t>(p - begin + 1));
  }
  files_.push_back(syntax::move(file));
  return static_cast<FileId>(files_.size() - 1);
}

auto SourceMap::entry(Span span) const -> const Entry* {
  uint32_t handle = span.location().handle();
  // Smaller handles have no entry, and the subtraction below would wrap for them.
  if (handle < Span::kFirstHostHandle) return nullptr;
  size_t index = handle - Span::kFirstHostHandle;
  return index < spans_.size() ? &spans_[index] : nullptr;
}

auto SourceMap::has_location(Span span) const -> bool {
  return entry(span) != nullptr;
}

auto SourceMap::range(Span span) const -> ByteRange {
  const Entry* e = entry(span);
  return e != nullptr ? e->range : ByteRange{};
}

auto SourceMap::file(Span span) const -> FileId {
  const Entry* e = entry(span);
  // 0 is also the id of the first file, so has_location() is what tells the two cases apart.
  return e != nullptr ? e->file : 0;
}

auto SourceMap::file_text(FileId file) const -> StringView {
  return file < files_.size() ? files_[file].text : StringView();
}

auto SourceMap::file_name(FileId file) const -> StringView {
  return file < files_.size() ? files_[file].name : StringView();
}

auto SourceMap::text(Span span) const -> StringView {
  const Entry* e = entry(span);
  if (e == nullptr) return {};
  return files_[e->file].text.substr(e->range.start,
                                     e->range.end - e->range.start);
}

auto SourceMap::position(FileId file, uint32_t offset) const -> LineColumn {
  const File& f = files_[file];
  // The last line start at or before `offset`.
  auto it = upper_bound(f.line_starts.begin(), f.line_starts.end(), offset);
  // The number of line starts at or before `offset` is the line number counted from 1. It is at
  // least 1 because the first start is 0, which also makes `it - 1` valid.
  auto line = static_cast<uint32_t>(it - f.line_starts.begin());
  uint32_t begin = *(it - 1);
  if (begin == 0 && f.text.substr(0, 3) == kByteOrderMark && offset >= 3) {
    begin = 3;
  }
  uint32_t column = 1;
  for (uint32_t i = begin; i < offset; ++i) {
    // Columns count code points, not bytes: a two-byte character adds one, for its leading byte.
    if (!is_utf8_continuation(f.text[i])) ++column;
  }
  return {line, column};
}

auto SourceMap::start(Span span) const -> LineColumn {
  const Entry* e = entry(span);
  return e != nullptr ? position(e->file, e->range.start) : LineColumn{};
}

auto SourceMap::end(Span span) const -> LineColumn {
  const Entry* e = entry(span);
  return e != nullptr ? position(e->file, e->range.end) : LineColumn{};
}

// Gives "call_site", "mixed_site", "?" for a span without an entry, or the start as "line:column",
// such as "2:2".
auto SourceMap::describe(Span span) const -> String {
  Span location = span.location();
  if (location == Span::call_site()) return "call_site";
  if (location == Span::mixed_site()) return "mixed_site";
  if (!has_location(span)) return "?";
  LineColumn lc = start(span);
  return to_string(lc.line) + ":" + to_string(lc.column);
}

}  // namespace syntax
