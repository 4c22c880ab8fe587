#pragma once
// A fresh host directory for one test, removed with everything in it.
#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
 public:
  TempDir();  // in the system's temporary directory
  // In `base`, its name beginning with `prefix`.
  TempDir(const std::filesystem::path& base, const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes a host file (parents made as needed) and returns its path; a
  // failed write throws.
  std::filesystem::path write(std::string_view relative, std::string_view content) const;
  std::filesystem::path makeDirectory(std::string_view relative) const;
  static std::string read(const std::filesystem::path& file);

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
