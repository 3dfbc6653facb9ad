/*
 * Turns fields of parsed JSON documents into typed C++ values, checking presence, JSON type, fit
 * and limits on the way. The field getters look a key up through Find, extend the place with Path,
 * and mostly leave the checks to the *Value methods, which also serve array entries directly. A
 * refused value ends in Fail, which keeps the first message, while the getter hands back the
 * caller's fallback. Reading can therefore run on to the end of a document, and the caller must
 * look at ok() before using what was read.
 */
#include "engine/core/JsonRead.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qorm {

using nlohmann::json;

namespace {
// Twelve significant digits keep limits readable: 0.1 prints as 0.1 and 1e6 as 1000000. The
// longest result, with sign, point and exponent, stays well inside 32 bytes.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.12g", v);
  return buf;
}

// A value as the message shows it: short, whatever it is.
std::string Shown(const json& v) {
  // The replace handler matters: with the default one, dump throws on a string that holds invalid
  // UTF-8, and a fault message would end in an exception. Longer text is cut to 37 bytes plus
  // three dots, 40 in all.
  std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return s;
}

const char* KindOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "true or false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    default: return "something else";
  }
}
}  // namespace

// A bound counts as set only inside plus or minus 1e299, so the 1e300 defaults in Limits read as
// no bound. Positive(1e6) gives "above 0 and at most 1000000", while an upper bound alone gives
// "at most ...".
std::string Limits::Describe() const {
  const bool low = min > -1.0e299, high = max < 1.0e299;
  if (low && high) {
    if (aboveMin) return "above " + Num(min) + " and at most " + Num(max);
    return "from " + Num(min) + " to " + Num(max);
  }
  if (low) return (aboveMin ? "above " : "at least ") + Num(min);
  if (high) return "at most " + Num(max);
  return "any number";
}

// Later faults are dropped because they often follow from the first one. An error_ that is not
// empty is also what makes ok() false.
void JsonReader::Fail(const std::string& place, const std::string& what) {
  if (error_.empty()) error_ = file_ + ": " + (place.empty() ? std::string("top level") : place) + ": " + what;
}

std::string JsonReader::Path(const std::string& place, size_t index) {
  return place + "[" + std::to_string(index) + "]";
}

// At the top level the key stands alone, without a leading dot: "" and "blocks" give "blocks",
// while "blocks[3]" and "mass" give "blocks[3].mass".
std::string JsonReader::Path(const std::string& place, const std::string& key) {
  return place.empty() || place == "top level" ? key : place + "." + key;
}

// The pointer returned leads into obj, so it lasts only while the document is alive and unchanged.
// A null result means either a recorded fault or a missing optional field. A key whose value is
// JSON null counts as present, so the type checks of the getters refuse it instead of using the
// fallback silently.
const json* JsonReader::Find(const json& obj, const char* key, const std::string& place, Need need) {
  if (!obj.is_object()) {
    Fail(place, "must be an object, not " + std::string(KindOf(obj)));
    return nullptr;
  }
  auto it = obj.find(key);
  if (it == obj.end()) {
    if (need == Need::Required) Fail(Path(place, std::string(key)), "is missing");
    return nullptr;
  }
  return &*it;
}

bool JsonReader::IsObject(const json& v, const std::string& place) {
  if (v.is_object()) return true;
  Fail(place, "must be an object, not " + std::string(KindOf(v)));
  return false;
}

// Whole numbers pass too, so 3 reads as 3.0. As in the other *Value methods, out is written only
// on success.
bool JsonReader::DoubleValue(const json& v, const std::string& place, double& out, Limits limits) {
  if (!v.is_number()) {
    Fail(place, "must be a number, not " + std::string(KindOf(v)));
    return false;
  }
  const double d = v.get<double>();
  if (!std::isfinite(d)) {
    Fail(place, "must be a finite number");
    return false;
  }
  if (!limits.Holds(d)) {
    Fail(place, Shown(v) + " is out of range: must be " + limits.Describe());
    return false;
  }
  out = d;
  return true;
}

bool JsonReader::FloatValue(const json& v, const std::string& place, float& out, Limits limits) {
  double d = 0;
  // Limits are left open here because they are checked below, after rounding to float.
  if (!DoubleValue(v, place, d, Limits::Any())) return false;
  // This must come before the cast, since converting a double beyond the float range is undefined
  // behaviour. 1e39 stops here, FLT_MAX being about 3.4e38.
  if (std::fabs(d) > static_cast<double>(FLT_MAX)) {
    Fail(place, Shown(v) + " does not fit a 32-bit float");
    return false;
  }
  // The range holds for the value the game will use, not only for the text.
  const float f = static_cast<float>(d);
  // Rounding can move a value across a bound: 1e-50 is above 0 as a double but becomes 0 as a
  // float, so Limits::Positive refuses it.
  if (!limits.Holds(static_cast<double>(f))) {
    Fail(place, Shown(v) + " is out of range: must be " + limits.Describe());
    return false;
  }
  out = f;
  return true;
}

bool JsonReader::IntValue(const json& v, const std::string& place, int64_t& out, Limits limits) {
  // The test is on how the number was parsed, not on its value: 3.0 is held as a floating-point
  // number and is refused, though it is whole.
  if (!v.is_number_integer()) {
    Fail(place, v.is_number() ? Shown(v) + " must be a whole number"
                              : "must be a whole number, not " + std::string(KindOf(v)));
    return false;
  }
  // The parser keeps non-negative integers as unsigned 64-bit. Without this check
  // 9223372036854775808, one past the int64_t maximum, would turn negative in the conversion
  // below.
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    Fail(place, Shown(v) + " does not fit a 64-bit integer");
    return false;
  }
  const int64_t i = v.get<int64_t>();
  if (!limits.Holds(static_cast<double>(i))) {
    Fail(place, Shown(v) + " is out of range: must be " + limits.Describe());
    return false;
  }
  out = i;
  return true;
}

bool JsonReader::StringValue(const json& v, const std::string& place, std::string& out, size_t maxLength) {
  if (!v.is_string()) {
    Fail(place, "must be a string, not " + std::string(KindOf(v)));
    return false;
  }
  // Taking a reference lets the length be checked before anything is copied. The length is in
  // bytes, so non-ASCII characters count more than once.
  const std::string& s = v.get_ref<const std::string&>();
  if (s.size() > maxLength) {
    Fail(place, "is too long (" + std::to_string(s.size()) + " bytes, at most " + std::to_string(maxLength) + ")");
    return false;
  }
  out = s;
  return true;
}

// The fallback is returned as given and is not checked against limits, so a caller may pass a
// value outside them to recognise a missing field.
float JsonReader::Float(const json& obj, const char* key, const std::string& place, float fallback, Limits limits,
                        Need need) {
  const json* v = Find(obj, key, place, need);
  float out = fallback;
  if (v && !FloatValue(*v, Path(place, std::string(key)), out, limits)) return fallback;
  return out;
}

double JsonReader::Double(const json& obj, const char* key, const std::string& place, double fallback,
                          Limits limits, Need need) {
  const json* v = Find(obj, key, place, need);
  double out = fallback;
  if (v && !DoubleValue(*v, Path(place, std::string(key)), out, limits)) return fallback;
  return out;
}

int32_t JsonReader::Int(const json& obj, const char* key, const std::string& place, int32_t fallback, Limits limits,
                        Need need) {
  const json* v = Find(obj, key, place, need);
  if (!v) return fallback;
  const std::string at = Path(place, std::string(key));
  int64_t out = 0;
  // Limits stay open in this call so that the 32-bit check comes first: 3000000000 is reported as
  // not fitting the type, whatever the limits are.
  if (!IntValue(*v, at, out, Limits::Any())) return fallback;
  if (out < std::numeric_limits<int32_t>::min() || out > std::numeric_limits<int32_t>::max()) {
    Fail(at, Shown(*v) + " does not fit a 32-bit integer");
    return fallback;
  }
  if (!limits.Holds(static_cast<double>(out))) {
    Fail(at, Shown(*v) + " is out of range: must be " + limits.Describe());
    return fallback;
  }
  return static_cast<int32_t>(out);
}

int64_t JsonReader::Int64(const json& obj, const char* key, const std::string& place, int64_t fallback,
                          Limits limits, Need need) {
  const json* v = Find(obj, key, place, need);
  int64_t out = fallback;
  if (v && !IntValue(*v, Path(place, std::string(key)), out, limits)) return fallback;
  return out;
}

bool JsonReader::Bool(const json& obj, const char* key, const std::string& place, bool fallback, Need need) {
  const json* v = Find(obj, key, place, need);
  if (!v) return fallback;
  if (!v->is_boolean()) {
    Fail(Path(place, std::string(key)), "must be true or false, not " + std::string(KindOf(*v)));
    return fallback;
  }
  return v->get<bool>();
}

std::string JsonReader::String(const json& obj, const char* key, const std::string& place,
                               const std::string& fallback, Need need, size_t maxLength) {
  const json* v = Find(obj, key, place, need);
  std::string out = fallback;
  if (v && !StringValue(*v, Path(place, std::string(key)), out, maxLength)) return fallback;
  return out;
}

// The result is the position in names, so their order must match the values the caller maps them
// to: with "box" and "sphere", "sphere" gives 1. Matching is exact, including case.
int JsonReader::Choice(const json& obj, const char* key, const std::string& place,
                       std::initializer_list<const char*> names, int fallback, Need need) {
  const json* v = Find(obj, key, place, need);
  if (!v) return fallback;
  const std::string at = Path(place, std::string(key));
  std::string s;
  if (!StringValue(*v, at, s, 256)) return fallback;
  int i = 0;
  std::string list;
  for (const char* n : names) {
    if (s == n) return i;
    // The list for the message grows while searching, so it is complete exactly when no name
    // matched.
    list += (i ? ", " : "") + std::string(n);
    ++i;
  }
  Fail(at, "unknown value \"" + s + "\": must be one of " + list);
  return fallback;
}

// False with ok() still true means that an optional field was absent.
bool JsonReader::Vec(const json& obj, const char* key, const std::string& place, float* out, int n, Limits limits,
                     Need need) {
  const json* v = Find(obj, key, place, need);
  if (!v) return false;
  const std::string at = Path(place, std::string(key));
  if (!v->is_array() || v->size() != static_cast<size_t>(n)) {
    Fail(at, "must be an array of " + std::to_string(n) + " numbers");
    return false;
  }
  // Numbers are gathered here first, so a fault in the last one leaves the caller's out untouched
  // instead of half overwritten.
  float tmp[16];
  if (n > 16) return false;
  for (int i = 0; i < n; ++i)
    if (!FloatValue((*v)[static_cast<size_t>(i)], Path(at, static_cast<size_t>(i)), tmp[i], limits)) return false;
  for (int i = 0; i < n; ++i) out[i] = tmp[i];
  return true;
}

// An empty array is a valid result, not null. The entries are not checked here; the caller passes
// them to the *Value methods or the getters.
const json* JsonReader::Array(const json& obj, const char* key, const std::string& place, size_t maxItems,
                              Need need) {
  const json* v = Find(obj, key, place, need);
  if (!v) return nullptr;
  const std::string at = Path(place, std::string(key));
  if (!v->is_array()) {
    Fail(at, "must be an array, not " + std::string(KindOf(*v)));
    return nullptr;
  }
  if (v->size() > maxItems) {
    Fail(at, "has " + std::to_string(v->size()) + " entries, at most " + std::to_string(maxItems));
    return nullptr;
  }
  return v;
}

const json* JsonReader::Object(const json& obj, const char* key, const std::string& place, Need need) {
  const json* v = Find(obj, key, place, need);
  if (!v) return nullptr;
  if (!v->is_object()) {
    Fail(Path(place, std::string(key)), "must be an object, not " + std::string(KindOf(*v)));
    return nullptr;
  }
  return v;
}

// A value that is not an object passes silently here, so its type has to be checked elsewhere, as
// IsObject or Find does.
void JsonReader::OnlyKeys(const json& obj, const std::string& place, std::initializer_list<const char*> known) {
  if (!obj.is_object()) return;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool found = false;
    for (const char* k : known)
      if (it.key() == k) found = true;
    if (!found) {
      std::string list;
      for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
      std::string key = it.key();
      // The key comes from the file and can be any length, so it is shortened for the message like
      // the values in Shown.
      if (key.size() > 40) key = key.substr(0, 37) + "...";
      Fail(Path(place, key), "unknown field (known: " + list + ")");
      // Going on would gain nothing, as Fail keeps only the first fault.
      return;
    }
  }
}

}  // namespace qorm
