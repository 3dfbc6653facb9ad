#pragma once
// Shared fixture pieces: a scratch folder per test and raw views of a store file.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qorm::prefs_test {
namespace fs = std::filesystem;

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "qorm-prefs-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) dir_ = buf.data();
  }
  ~ScratchDir() {
    std::error_code ec;
    // Undo permission games so the folder can be removed.
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }
  std::string File(const std::string& name = "prefs.sqlite") const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

// Paths in `dir` whose name contains ".corrupt-" (the moved-aside files).
inline std::vector<fs::path> MovedAside(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    if (n.find(".corrupt-") != std::string::npos && n.find("-wal") == std::string::npos &&
        n.find("-shm") == std::string::npos)
      out.push_back(e.path());
  }
  return out;
}

inline std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The stored value of `key` as text, read through a separate connection (what is on disk).
inline std::optional<std::string> RawValue(const std::string& file, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<std::string> out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = std::string(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Commit records in the live part of a WAL file: each committed transaction ends with one frame
// whose "database size after commit" field is set.
inline int WalCommits(const std::string& walFile) {
  std::string w = ReadAll(walFile);
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(w[at])) << 24) | (uint32_t(uint8_t(w[at + 1])) << 16) |
           (uint32_t(uint8_t(w[at + 2])) << 8) | uint32_t(uint8_t(w[at + 3]));
  };
  if (w.size() < 32) return 0;
  const uint32_t pageSize = be32(8), salt1 = be32(16), salt2 = be32(20);
  int commits = 0;
  for (size_t at = 32; at + 24 + pageSize <= w.size(); at += 24 + pageSize) {
    if (be32(at + 8) != salt1 || be32(at + 12) != salt2) break;
    if (be32(at + 4) != 0) ++commits;
  }
  return commits;
}

}  // namespace qorm::prefs_test
