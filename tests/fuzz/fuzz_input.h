#pragma once
// Helpers shared by the fuzz targets: readers that take a path get the
// input through one scratch file per process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace qv::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Writes the input to this process's scratch file and returns its path.
inline const std::string& ScratchFile(const std::uint8_t* data, std::size_t size, const char* suffix = ".txt") {
  static const std::string path = [suffix] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/qv-fuzz-" + std::to_string(getpid()) + suffix;
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace qv::fuzz
