#pragma once
// Reading JSON content files with messages that name the file and what is wrong.
// Threading: any thread may read a file; messages are returned, not logged.
#include <string>

#include <nlohmann/json.hpp>

namespace qorm {

// Parses `path` into `out`. On failure returns false and sets `error` to "<path>: <what>".
bool LoadJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

// Typed field access that reports "<file>: <where>: <what>" instead of throwing.
class JsonReader {
 public:
  JsonReader(std::string file) : file_(std::move(file)) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void Fail(const std::string& where, const std::string& what);

  // Required fields: a missing or mistyped value records an error and returns the fallback.
  float Float(const nlohmann::json& obj, const char* key, const std::string& where, float fallback = 0);
  float Float(const nlohmann::json& obj, const char* key, const std::string& where, float fallback, bool required);
  int Int(const nlohmann::json& obj, const char* key, const std::string& where, int fallback, bool required = false);
  bool Bool(const nlohmann::json& obj, const char* key, const std::string& where, bool fallback, bool required = false);
  std::string String(const nlohmann::json& obj, const char* key, const std::string& where,
                     const std::string& fallback = "", bool required = true);
  bool Vec(const nlohmann::json& obj, const char* key, const std::string& where, float* out, int n, bool required);
  const nlohmann::json* Array(const nlohmann::json& obj, const char* key, const std::string& where);

 private:
  std::string file_;
  std::string error_;
};

}  // namespace qorm
