// Reading a whole file, for the tools, the benchmarks and the tests.
#pragma once

#include <cstdio>
#include <string>

namespace velkan::tools {

// Reads the file at `path` into `out`. False when it cannot be opened or
// read, a directory included; errno then says why.
inline auto read_file(const std::string& path, std::string& out) -> bool {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  out.clear();
  char buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    out.append(buffer, n);
  }
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace velkan::tools
