#include "engine/core/JsonFile.h"

#include <fstream>
#include <sstream>

namespace qorm {

bool LoadJsonFile(const std::string& path, nlohmann::json& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the file";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  out = nlohmann::json::parse(ss.str(), nullptr, false);
  if (out.is_discarded()) {
    // Parse again with exceptions to learn where it broke.
    try {
      nlohmann::json probe = nlohmann::json::parse(ss.str());
      (void)probe;
    } catch (const nlohmann::json::parse_error& e) {
      error = path + ": not valid JSON (byte " + std::to_string(e.byte) + ")";
      return false;
    }
    error = path + ": not valid JSON";
    return false;
  }
  return true;
}

void JsonReader::Fail(const std::string& where, const std::string& what) {
  if (error_.empty()) error_ = file_ + ": " + where + ": " + what;
}

float JsonReader::Float(const nlohmann::json& o, const char* key, const std::string& where, float fallback) {
  return Float(o, key, where, fallback, false);
}

float JsonReader::Float(const nlohmann::json& o, const char* key, const std::string& where, float fallback,
                        bool required) {
  auto it = o.find(key);
  if (it == o.end()) {
    if (required) Fail(where, std::string("'") + key + "' is missing");
    return fallback;
  }
  if (!it->is_number()) {
    Fail(where, std::string("'") + key + "' must be a number");
    return fallback;
  }
  return it->get<float>();
}

int JsonReader::Int(const nlohmann::json& o, const char* key, const std::string& where, int fallback, bool required) {
  auto it = o.find(key);
  if (it == o.end()) {
    if (required) Fail(where, std::string("'") + key + "' is missing");
    return fallback;
  }
  if (!it->is_number_integer()) {
    Fail(where, std::string("'") + key + "' must be a whole number");
    return fallback;
  }
  return it->get<int>();
}

bool JsonReader::Bool(const nlohmann::json& o, const char* key, const std::string& where, bool fallback,
                      bool required) {
  auto it = o.find(key);
  if (it == o.end()) {
    if (required) Fail(where, std::string("'") + key + "' is missing");
    return fallback;
  }
  if (!it->is_boolean()) {
    Fail(where, std::string("'") + key + "' must be true or false");
    return fallback;
  }
  return it->get<bool>();
}

std::string JsonReader::String(const nlohmann::json& o, const char* key, const std::string& where,
                               const std::string& fallback, bool required) {
  auto it = o.find(key);
  if (it == o.end()) {
    if (required) Fail(where, std::string("'") + key + "' is missing");
    return fallback;
  }
  if (!it->is_string()) {
    Fail(where, std::string("'") + key + "' must be a string");
    return fallback;
  }
  return it->get<std::string>();
}

bool JsonReader::Vec(const nlohmann::json& o, const char* key, const std::string& where, float* out, int n,
                     bool required) {
  auto it = o.find(key);
  if (it == o.end()) {
    if (required) Fail(where, std::string("'") + key + "' is missing");
    return false;
  }
  if (!it->is_array() || static_cast<int>(it->size()) != n) {
    Fail(where, std::string("'") + key + "' must be an array of " + std::to_string(n) + " numbers");
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!(*it)[static_cast<size_t>(i)].is_number()) {
      Fail(where, std::string("'") + key + "' must hold numbers only");
      return false;
    }
    out[i] = (*it)[static_cast<size_t>(i)].get<float>();
  }
  return true;
}

const nlohmann::json* JsonReader::Array(const nlohmann::json& o, const char* key, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_array()) {
    Fail(where, std::string("'") + key + "' must be an array");
    return nullptr;
  }
  return &*it;
}

}  // namespace qorm
