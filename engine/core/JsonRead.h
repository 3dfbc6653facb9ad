#pragma once
// Typed, range-checked reading of JSON content. Every fault is reported once, as
// "<file>: <place>: <fault>", the place being the JSON path of the value (blocks[12].position[0]),
// and the reader carries on with the fallback so a loader can finish its pass and refuse the file.
//
//   JsonReader r(path);
//   const json* list = r.Array(doc, "blocks", "", 20000);
//   for (size_t i = 0; list && i < list->size() && r.ok(); ++i) {
//     const std::string at = JsonReader::Path("blocks", i);
//     float mass = r.Float((*list)[i], "mass", at, 10, Limits::Positive(1e6));
//   }
//   if (!r.ok()) { error = r.error(); return false; }
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

namespace qorm {

// The values a number field accepts, beyond fitting its type and being finite.
struct Limits {
  double min = -1.0e300;
  double max = 1.0e300;
  bool aboveMin = false;  // min itself is refused: masses, forces, health, speeds, radii

  static constexpr Limits Any() { return {}; }
  static constexpr Limits Positive(double max) { return {0, max, true}; }
  static constexpr Limits NotNegative(double max) { return {0, max, false}; }
  static constexpr Limits Between(double lo, double hi) { return {lo, hi, false}; }
  bool Holds(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
  std::string Describe() const;
};

enum class Need { Optional, Required };

class JsonReader {
 public:
  static constexpr size_t kMaxString = 4096;
  static constexpr size_t kMaxItems = 100000;

  explicit JsonReader(std::string file) : file_(std::move(file)) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& file() const { return file_; }
  // Records "<file>: <place>: <what>"; only the first fault is kept.
  void Fail(const std::string& place, const std::string& what);

  // JSON paths: Path("blocks", 3) is "blocks[3]", Path("blocks[3]", "position") "blocks[3].position";
  // an empty place (or "top level") is the top level.
  static std::string Path(const std::string& place, size_t index);
  static std::string Path(const std::string& place, const std::string& key);

  // Fields of `obj` (itself at `place`). A missing optional field gives the fallback; a missing
  // required one, a value of the wrong type, one that does not fit the field's type (an int past
  // 32 bits, 1e39 into a float) or one outside `limits` records a fault and gives the fallback.
  float Float(const nlohmann::json& obj, const char* key, const std::string& place, float fallback,
              Limits limits = Limits::Any(), Need need = Need::Optional);
  double Double(const nlohmann::json& obj, const char* key, const std::string& place, double fallback,
                Limits limits = Limits::Any(), Need need = Need::Optional);
  int32_t Int(const nlohmann::json& obj, const char* key, const std::string& place, int32_t fallback,
              Limits limits = Limits::Any(), Need need = Need::Optional);
  int64_t Int64(const nlohmann::json& obj, const char* key, const std::string& place, int64_t fallback,
                Limits limits = Limits::Any(), Need need = Need::Optional);
  bool Bool(const nlohmann::json& obj, const char* key, const std::string& place, bool fallback,
            Need need = Need::Optional);
  std::string String(const nlohmann::json& obj, const char* key, const std::string& place,
                     const std::string& fallback = "", Need need = Need::Required, size_t maxLength = kMaxString);
  // One of `names`: its index, or `fallback` (with a fault listing the names when it is none of them).
  int Choice(const nlohmann::json& obj, const char* key, const std::string& place,
             std::initializer_list<const char*> names, int fallback, Need need = Need::Optional);
  // An array of exactly `n` numbers within `limits`, into `out`. False when absent or faulty.
  bool Vec(const nlohmann::json& obj, const char* key, const std::string& place, float* out, int n,
           Limits limits = Limits::Any(), Need need = Need::Required);
  // An array of at most `maxItems` entries; null when absent (a fault when required) or faulty.
  const nlohmann::json* Array(const nlohmann::json& obj, const char* key, const std::string& place,
                              size_t maxItems = kMaxItems, Need need = Need::Required);
  // An object; null when absent (a fault when required) or not an object.
  const nlohmann::json* Object(const nlohmann::json& obj, const char* key, const std::string& place,
                               Need need = Need::Optional);

  // Values themselves, such as array entries, at `place`. False (with a fault) when unfit.
  bool IsObject(const nlohmann::json& v, const std::string& place);
  bool FloatValue(const nlohmann::json& v, const std::string& place, float& out, Limits limits = Limits::Any());
  bool DoubleValue(const nlohmann::json& v, const std::string& place, double& out, Limits limits = Limits::Any());
  bool IntValue(const nlohmann::json& v, const std::string& place, int64_t& out, Limits limits = Limits::Any());
  bool StringValue(const nlohmann::json& v, const std::string& place, std::string& out,
                   size_t maxLength = kMaxString);
  // A fault for the first key of `obj` not in `known`: a misspelt field would otherwise be ignored.
  void OnlyKeys(const nlohmann::json& obj, const std::string& place, std::initializer_list<const char*> known);

  // The earlier form, `required` as a bool; the value must still fit its type.
  float Float(const nlohmann::json& o, const char* k, const std::string& p, float fallback, bool required) {
    return Float(o, k, p, fallback, Limits::Any(), required ? Need::Required : Need::Optional);
  }
  int32_t Int(const nlohmann::json& o, const char* k, const std::string& p, int32_t fallback, bool required) {
    return Int(o, k, p, fallback, Limits::Any(), required ? Need::Required : Need::Optional);
  }
  bool Bool(const nlohmann::json& o, const char* k, const std::string& p, bool fallback, bool required) {
    return Bool(o, k, p, fallback, required ? Need::Required : Need::Optional);
  }
  std::string String(const nlohmann::json& o, const char* k, const std::string& p, const std::string& fallback,
                     bool required) {
    return String(o, k, p, fallback, required ? Need::Required : Need::Optional);
  }
  bool Vec(const nlohmann::json& o, const char* k, const std::string& p, float* out, int n, bool required) {
    return Vec(o, k, p, out, n, Limits::Any(), required ? Need::Required : Need::Optional);
  }

 private:
  const nlohmann::json* Find(const nlohmann::json& obj, const char* key, const std::string& place, Need need);

  std::string file_;
  std::string error_;
};

}  // namespace qorm
