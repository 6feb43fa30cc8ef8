// JSON records through the reflection description, with RapidJSON.
//
// Index:
//   UTF-8 checks        IsValidUtf8, SanitizeUtf8
//   Writing             StringOutput, WriteValue, WriteJson
//   Reading             ReadValue, ReadJson
//
// The writer walks the description and emits straight into the result
// string: members in declaration order, no spaces. The reader parses into a
// RapidJSON document and copies what the description declares.
#include "platform/json.h"

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace cp {

// ---------------------------------------------------------------------------
// UTF-8 checks

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when the bytes
// there do not form one. Follows the table of well-formed byte sequences
// (no overlong forms, no surrogates, nothing above U+10FFFF).
size_t SequenceLength(std::string_view text, size_t i, size_t* validPrefix) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  *validPrefix = 1;
  if (b < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b == 0xE0) {
    need = 2, lo = 0xA0;
  } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    need = 2;
  } else if (b == 0xED) {
    need = 2, hi = 0x9F;
  } else if (b == 0xF0) {
    need = 3, lo = 0x90;
  } else if (b >= 0xF1 && b <= 0xF3) {
    need = 3;
  } else if (b == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= text.size()) return 0;
    unsigned char c = byte(i + k);
    bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return 0;
    *validPrefix = k + 1;
  }
  return need + 1;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t prefix;
    size_t n = SequenceLength(text, i, &prefix);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t prefix;
    size_t n = SequenceLength(text, i, &prefix);
    if (n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // One replacement character for each maximal ill-formed subpart.
      out.append("\xEF\xBF\xBD");
      i += prefix;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// RapidJSON output stream that appends to a std::string.
class StringOutput {
 public:
  using Ch = char;
  explicit StringOutput(std::string& out) : out_(out) {}
  void Put(char c) { out_.push_back(c); }
  void Flush() {}

 private:
  std::string& out_;
};

using JsonWriter = rapidjson::Writer<StringOutput>;

void WriteString(JsonWriter& w, const std::string& text) {
  if (IsValidUtf8(text)) {
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  } else {
    std::string clean = SanitizeUtf8(text);
    w.String(clean.data(), static_cast<rapidjson::SizeType>(clean.size()));
  }
}

// Shortest text that reads back as the same float; a whole number keeps a
// ".0" so that it still reads as a floating-point value.
void WriteFloat(JsonWriter& w, float value) {
  if (!std::isfinite(value)) {
    w.Null();  // JSON has no NaN or infinity
    return;
  }
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer - 2, value);
  size_t length = static_cast<size_t>(result.ptr - buffer);
  std::string_view text(buffer, length);
  if (text.find_first_of(".e") == std::string_view::npos) {
    buffer[length++] = '.';
    buffer[length++] = '0';
  }
  w.RawValue(buffer, length, rapidjson::kNumberType);
}

void WriteFloatMember(JsonWriter& w, const char* name, float value) {
  w.Key(name);
  WriteFloat(w, value);
}

void WriteValue(JsonWriter& w, const ValueType& type, const void* value);

// Members of a record, the base's first, without building a list of them.
void WriteMembers(JsonWriter& w, const TypeInfo& info, void* record) {
  if (info.base) WriteMembers(w, *info.base, record);
  for (const FieldDesc& f : info.fields) {
    w.Key(f.name.data(), static_cast<rapidjson::SizeType>(f.name.size()));
    WriteValue(w, *f.type, f.access(record));
  }
}

void WriteValue(JsonWriter& w, const ValueType& type, const void* value) {
  // The type-erased operations take non-const pointers; nothing is changed.
  void* v = const_cast<void*>(value);
  switch (type.kind) {
    case Kind::Int:
      w.Int(*static_cast<const int*>(value));
      break;
    case Kind::Float:
      WriteFloat(w, *static_cast<const float*>(value));
      break;
    case Kind::Bool:
      w.Bool(*static_cast<const bool*>(value));
      break;
    case Kind::String:
      WriteString(w, *static_cast<const std::string*>(value));
      break;
    case Kind::Picture:
      WriteString(w, static_cast<const Picture*>(value)->path);
      break;
    case Kind::Font:
      WriteString(w, static_cast<const Font*>(value)->path);
      break;
    case Kind::Color: {
      const auto& c = *static_cast<const Color*>(value);
      w.StartObject();
      WriteFloatMember(w, "r", c.r);
      WriteFloatMember(w, "g", c.g);
      WriteFloatMember(w, "b", c.b);
      WriteFloatMember(w, "a", c.a);
      w.EndObject();
      break;
    }
    case Kind::Vec2: {
      const auto& p = *static_cast<const Vec2*>(value);
      w.StartObject();
      WriteFloatMember(w, "x", p.x);
      WriteFloatMember(w, "y", p.y);
      w.EndObject();
      break;
    }
    case Kind::Vec3: {
      const auto& p = *static_cast<const Vec3*>(value);
      w.StartObject();
      WriteFloatMember(w, "x", p.x);
      WriteFloatMember(w, "y", p.y);
      WriteFloatMember(w, "z", p.z);
      w.EndObject();
      break;
    }
    case Kind::ObjectRef:
    case Kind::ComponentRef:
    case Kind::Template:
    case Kind::Event:
      // Scene links have no meaning outside the running scene.
      w.Null();
      break;
    case Kind::Record:
      w.StartObject();
      if (type.record) WriteMembers(w, *type.record(), v);
      w.EndObject();
      break;
    case Kind::List: {
      w.StartArray();
      size_t n = type.size(value);
      for (size_t i = 0; i < n; ++i) WriteValue(w, *type.element, type.at(v, i));
      w.EndArray();
      break;
    }
    case Kind::Optional: {
      void* held = type.value ? type.value(v) : nullptr;
      if (held) {
        WriteValue(w, *type.element, held);
      } else {
        w.Null();
      }
      break;
    }
  }
}

}  // namespace

std::string WriteJson(const ValueType& type, const void* value) {
  std::string out;
  out.reserve(256);
  StringOutput stream(out);
  JsonWriter writer(stream);
  WriteValue(writer, type, value);
  return out;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// Deeper nesting than any record of the system; guards the stack against
// crafted input for self-nesting records.
constexpr int kMaxDepth = 256;

bool ReadFloat(const rapidjson::Value& j, float& out) {
  if (j.IsNumber()) {
    out = static_cast<float>(j.GetDouble());
    return true;
  }
  if (j.IsNull()) {  // how the writer stores NaN and infinities
    out = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  return false;
}

bool ReadInt(const rapidjson::Value& j, int& out) {
  if (j.IsInt()) {
    out = j.GetInt();
    return true;
  }
  if (j.IsDouble()) {
    // A whole number written with a fraction ("3.0") still reads as an int.
    double d = j.GetDouble();
    if (std::trunc(d) == d && d >= std::numeric_limits<int>::min() &&
        d <= std::numeric_limits<int>::max()) {
      out = static_cast<int>(d);
      return true;
    }
  }
  return false;
}

bool ReadText(const rapidjson::Value& j, std::string& out) {
  if (j.IsNull()) {
    out.clear();
    return true;
  }
  if (!j.IsString()) return false;
  std::string_view text(j.GetString(), j.GetStringLength());
  out = IsValidUtf8(text) ? std::string(text) : SanitizeUtf8(text);
  return true;
}

// Reads the named float members of an object (missing ones keep their value).
template <size_t N>
bool ReadFloatMembers(const rapidjson::Value& j, const char* const (&names)[N],
                      float* const (&targets)[N]) {
  if (j.IsNull()) return true;
  if (!j.IsObject()) return false;
  for (size_t i = 0; i < N; ++i) {
    auto it = j.FindMember(names[i]);
    if (it != j.MemberEnd() && !ReadFloat(it->value, *targets[i])) return false;
  }
  return true;
}

bool ReadValue(const rapidjson::Value& j, const ValueType& type, void* v, int depth);

// Members of a record, the base's first; missing ones keep their defaults.
bool ReadMembers(const rapidjson::Value& j, const TypeInfo& info, void* record, int depth) {
  if (info.base && !ReadMembers(j, *info.base, record, depth)) return false;
  for (const FieldDesc& f : info.fields) {
    auto it = j.FindMember(rapidjson::StringRef(f.name.data(), f.name.size()));
    if (it == j.MemberEnd()) continue;
    if (!ReadValue(it->value, *f.type, f.access(record), depth + 1)) return false;
  }
  return true;
}

bool ReadValue(const rapidjson::Value& j, const ValueType& type, void* v, int depth) {
  if (depth > kMaxDepth) return false;
  switch (type.kind) {
    case Kind::Int:
      return ReadInt(j, *static_cast<int*>(v));
    case Kind::Float:
      return ReadFloat(j, *static_cast<float*>(v));
    case Kind::Bool:
      if (!j.IsBool()) return false;
      *static_cast<bool*>(v) = j.GetBool();
      return true;
    case Kind::String:
      return ReadText(j, *static_cast<std::string*>(v));
    case Kind::Picture:
      return ReadText(j, static_cast<Picture*>(v)->path);
    case Kind::Font:
      return ReadText(j, static_cast<Font*>(v)->path);
    case Kind::Color: {
      auto& c = *static_cast<Color*>(v);
      return ReadFloatMembers(j, {"r", "g", "b", "a"}, {&c.r, &c.g, &c.b, &c.a});
    }
    case Kind::Vec2: {
      auto& p = *static_cast<Vec2*>(v);
      return ReadFloatMembers(j, {"x", "y"}, {&p.x, &p.y});
    }
    case Kind::Vec3: {
      auto& p = *static_cast<Vec3*>(v);
      return ReadFloatMembers(j, {"x", "y", "z"}, {&p.x, &p.y, &p.z});
    }
    case Kind::ObjectRef:
    case Kind::ComponentRef:
    case Kind::Template:
    case Kind::Event:
      // Written as null; whatever the text holds, the scene link stays as it is.
      return true;
    case Kind::Record:
      if (j.IsNull()) return true;  // a nested record written as null keeps its defaults
      if (!j.IsObject()) return false;
      return !type.record || ReadMembers(j, *type.record(), v, depth);
    case Kind::List: {
      if (j.IsNull()) {
        type.resize(v, 0);
        return true;
      }
      if (!j.IsArray()) return false;
      type.resize(v, j.Size());
      for (rapidjson::SizeType i = 0; i < j.Size(); ++i)
        if (!ReadValue(j[i], *type.element, type.at(v, i), depth + 1)) return false;
      return true;
    }
    case Kind::Optional:
      if (j.IsNull()) {
        type.clear(v);
        return true;
      }
      return ReadValue(j, *type.element, type.emplace(v), depth + 1);
  }
  return false;
}

}  // namespace

bool ReadJson(std::string_view text, const ValueType& type, void* value) {
  if (text.empty()) return false;
  try {
    rapidjson::Document doc;
    // Iterative parsing keeps the stack flat whatever the nesting of the text.
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text.data(),
                                                                                   text.size());
    if (doc.HasParseError()) return false;
    // A top-level record or list must be there: null is not one.
    if (doc.IsNull() && (type.kind == Kind::Record || type.kind == Kind::List)) return false;
    return ReadValue(doc, type, value, 0);
  } catch (...) {
    return false;
  }
}

}  // namespace cp
