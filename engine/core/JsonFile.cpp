#include "engine/core/JsonFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qorm {

namespace {
using nlohmann::json;

// Builds the document while knowing where it is, so a value the parser refuses (a number past a
// double's range) or one this reader refuses (a repeated key, nesting too deep) is named by its path.
class PlacedBuilder final : public nlohmann::json_sax<json> {
 public:
  PlacedBuilder(json& root, int maxDepth) : root_(root), maxDepth_(maxDepth) {}

  bool null() override { return Add(json(nullptr)); }
  bool boolean(bool v) override { return Add(json(v)); }
  bool number_integer(number_integer_t v) override { return Add(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Add(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return Add(json(v)); }
  bool string(string_t& v) override { return Add(json(std::move(v))); }
  bool binary(binary_t&) override { return Refuse("binary values are not JSON text"); }
  bool start_object(std::size_t) override { return Open(json::object()); }
  bool start_array(std::size_t) override { return Open(json::array()); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& k) override {
    Frame& f = stack_.back();
    if (f.value->contains(k)) {
      f.key = k;
      return Refuse("appears twice in the same object");
    }
    f.key = std::move(k);
    return true;
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) override {
    if (!fault_.empty()) return false;
    // The parser stands just past what it refused: point at the number, or at the last character read.
    errorByte_ = position > 0 ? position - 1 : 0;
    if (ex.id == 406) {  // out_of_range: the number does not fit a double
      errorByte_ = position >= token.size() ? position - token.size() : 0;
      faultAtPath_ = true;
      fault_ = "the number is too large to read";
      return false;
    }
    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while parsing
    // value - invalid literal; last read: 'x'" -> the part after the position.
    std::string what = ex.what();
    const size_t col = what.find("column ");
    const size_t colon = col == std::string::npos ? std::string::npos : what.find(": ", col);
    if (colon != std::string::npos) what = what.substr(colon + 2);
    const size_t dash = what.find(" - ");
    if (what.rfind("syntax error", 0) == 0 && dash != std::string::npos) what = what.substr(dash + 3);
    fault_ = "not valid JSON: " + what;
    return false;
  }

  // Where the fault lies as a JSON path; empty before the first value.
  std::string Place() const {
    std::string p;
    for (size_t i = 0; i < stack_.size(); ++i) {
      const Frame& f = stack_[i];
      // An open array holds the entry being read as its last; the innermost one is about to get it.
      const size_t inner = i + 1 == stack_.size() ? 0 : 1;
      p = f.value->is_object() ? JsonReader::Path(p, f.key) : JsonReader::Path(p, f.value->size() - inner);
    }
    return p;
  }
  bool faultAtPath() const { return faultAtPath_; }
  const std::string& fault() const { return fault_; }
  size_t errorByte() const { return errorByte_; }

 private:
  struct Frame {
    json* value;
    std::string key;
  };
  bool Refuse(const std::string& what) {
    faultAtPath_ = true;
    fault_ = what;
    return false;
  }
  json* Slot() {
    if (stack_.empty()) return &root_;
    Frame& f = stack_.back();
    if (f.value->is_array()) {
      f.value->push_back(nullptr);
      return &f.value->back();
    }
    return &(*f.value)[f.key];
  }
  bool Add(json&& v) {
    *Slot() = std::move(v);
    return true;
  }
  bool Open(json&& v) {
    if (static_cast<int>(stack_.size()) >= maxDepth_)
      return Refuse("nested deeper than " + std::to_string(maxDepth_) + " levels");
    json* slot = Slot();
    *slot = std::move(v);
    stack_.push_back({slot, {}});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  json& root_;
  int maxDepth_;
  std::vector<Frame> stack_;
  std::string fault_;
  bool faultAtPath_ = false;
  size_t errorByte_ = 0;
};

std::string LineAndColumn(const std::string& text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}
}  // namespace

bool ParseJsonText(const std::string& text, const std::string& source, json& out, std::string& error,
                   const JsonFileLimits& limits) {
  if (text.size() > limits.maxBytes) {
    error = source + ": top level: too large (" + std::to_string(text.size()) + " bytes, at most " +
            std::to_string(limits.maxBytes) + ")";
    return false;
  }
  json doc;
  PlacedBuilder builder(doc, limits.maxDepth);
  bool ok = false;
  try {
    ok = json::sax_parse(text, &builder, json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    // The parser reports through the builder; this only guards against a library change.
    error = source + ": top level: cannot be read (" + e.what() + ")";
    return false;
  }
  if (!ok) {
    std::string place = builder.faultAtPath() ? builder.Place() : LineAndColumn(text, builder.errorByte());
    if (place.empty()) place = "top level";
    // A number too large: name it by its place and also by its line, since its own path may be long.
    if (builder.faultAtPath() && builder.fault() == "the number is too large to read")
      place += " (" + LineAndColumn(text, builder.errorByte()) + ")";
    error = source + ": " + place + ": " + (builder.fault().empty() ? "not valid JSON" : builder.fault());
    return false;
  }
  out = std::move(doc);
  return true;
}

bool LoadJsonFile(const std::string& path, json& out, std::string& error, const JsonFileLimits& limits) {
  // A pipe or a device would block or never end: only plain files are read.
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = path + ": top level: not a plain file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": top level: cannot open the file";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0) {
    error = path + ": top level: cannot read the file";
    return false;
  }
  if (static_cast<uint64_t>(size) > limits.maxBytes) {
    error = path + ": top level: too large (" + std::to_string(size) + " bytes, at most " +
            std::to_string(limits.maxBytes) + ")";
    return false;
  }
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(text.data(), size)) {
    error = path + ": top level: cannot read the file";
    return false;
  }
  return ParseJsonText(text, path, out, error, limits);
}

}  // namespace qorm
