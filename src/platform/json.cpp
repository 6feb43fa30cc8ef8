// JSON records through the reflection description, with RapidJSON.
//
// Index:
//   Writing             StringOutput, AppendQuoted, JsonWriter, WriteValue, WriteJson
//   Texts in pieces     JsonPiece::Text, JsonPieces::Join, JsonListCache
//   Reading             ReadValue, ReadJson
//
// The writer walks the description and emits straight into the result
// string: members in declaration order, no spaces. The reader parses into a
// RapidJSON document and copies what the description declares.
#include "platform/json.h"

#include "platform/text/utf8.h"

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace cp {

// ---------------------------------------------------------------------------
// Writing

namespace {

// RapidJSON output stream that writes through a cursor into a buffer that
// only ever grows, so that writing a large record again neither reallocates
// nor touches fresh memory; Text() hands out a copy of what was written.
class StringOutput {
 public:
  using Ch = char;
  explicit StringOutput(std::string& buffer) : buffer_(buffer) {
    if (buffer_.size() < 256) buffer_.resize(256);
  }
  void Put(char c) {
    if (used_ == buffer_.size()) Grow(1);
    buffer_[used_++] = c;
  }
  void Flush() {}
  // Room for `n` more bytes; returns where they go. Commit() says how many were written.
  char* Reserve(size_t n) {
    if (buffer_.size() - used_ < n) Grow(n);
    return buffer_.data() + used_;
  }
  void Commit(size_t n) {
    assert(n <= buffer_.size() - used_ && "JSON text written past the room reserved for it");
    used_ += n;
  }
  std::string Text() const { return std::string(buffer_.data(), used_); }
  std::string Text(size_t begin, size_t end) const {
    return std::string(buffer_.data() + begin, end - begin);
  }
  [[nodiscard]] size_t Size() const { return used_; }

 private:
  [[gnu::noinline]] void Grow(size_t n) { buffer_.resize(std::max(buffer_.size() * 2, used_ + n)); }
  std::string& buffer_;
  size_t used_ = 0;
};

// What a byte of a string needs: nothing, an escape, or a UTF-8 check.
enum : unsigned char { kPlain, kEscape, kMultiByte };

constexpr auto kByteClass = [] {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 0x20; ++b) table[b] = kEscape;
  table['"'] = kEscape;
  table['\\'] = kEscape;
  for (int b = 0x80; b < 0x100; ++b) table[b] = kMultiByte;
  return table;
}();

// Index of the first byte at or after `i` that needs an escape or a UTF-8
// check (`size` when there is none). Eight bytes at a time: bit 7 of each
// byte of `special` marks such a byte; the lowest mark is always exact
// (borrows only run towards higher bytes), which is the one used.
size_t NextSpecial(const char* data, size_t size, size_t i) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    for (; i + 8 <= size; i += 8) {
      uint64_t x;
      std::memcpy(&x, data + i, 8);
      const uint64_t special = (x & kHigh) | ((x - 0x20 * kOnes) & ~x & kHigh) |
                               hasZero(x ^ ('"' * kOnes)) | hasZero(x ^ ('\\' * kOnes));
      if (special) return i + static_cast<size_t>(std::countr_zero(special) / 8);
    }
  }
  while (i < size && kByteClass[static_cast<unsigned char>(data[i])] == kPlain) ++i;
  return i;
}

// Appends `text` as a JSON string: quotes, backslashes and control
// characters escaped (the short forms where JSON has them), other bytes
// copied as they are, each maximal ill-formed UTF-8 subpart replaced by U+FFFD.
void AppendQuoted(StringOutput& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char* data = text.data();
  const size_t size = text.size();
  // Room for the text as it is and its quotes; an escape (up to 6 bytes for
  // one) or a replacement (3 bytes for at least one) first makes room for
  // itself and the rest of the text.
  char* begin = out.Reserve(2 + size);
  char* dst = begin;
  size_t run = 0;  // start of the bytes not yet copied
  const auto makeRoom = [&] {
    const size_t written = static_cast<size_t>(dst - begin);
    begin = out.Reserve(written + (size - run) + 6);
    dst = begin + written;
  };
  *dst++ = '"';
  const auto flush = [&](size_t end) {
    std::memcpy(dst, data + run, end - run);
    dst += end - run;
  };
  for (size_t i = NextSpecial(data, size, 0); i < size; i = NextSpecial(data, size, i)) {
    const auto b = static_cast<unsigned char>(data[i]);
    const unsigned char what = kByteClass[b];
    if (what == kPlain) {
      ++i;
      continue;
    }
    if (what == kMultiByte) {
      size_t prefix;
      if (size_t n = Utf8SequenceLength(text, i, prefix)) {
        i += n;
        continue;
      }
      makeRoom();
      flush(i);
      std::memcpy(dst, "\xEF\xBF\xBD", 3);
      dst += 3;
      i += prefix;
      run = i;
      continue;
    }
    makeRoom();
    flush(i);
    // Written byte by byte: a short escape is not worth a memcpy.
    *dst++ = '\\';
    switch (b) {
      case '"':
      case '\\':
        *dst++ = static_cast<char>(b);
        break;
      case '\b':
        *dst++ = 'b';
        break;
      case '\t':
        *dst++ = 't';
        break;
      case '\n':
        *dst++ = 'n';
        break;
      case '\f':
        *dst++ = 'f';
        break;
      case '\r':
        *dst++ = 'r';
        break;
      default:
        *dst++ = 'u';
        *dst++ = '0';
        *dst++ = '0';
        *dst++ = kHex[b >> 4];
        *dst++ = kHex[b & 0xF];
    }
    ++i;
    run = i;
  }
  flush(size);
  *dst++ = '"';
  out.Commit(static_cast<size_t>(dst - begin));
}

// RapidJSON's writer keeps the structure (commas, colons, nesting); strings
// and member names are escaped straight into the output in one pass.
class JsonWriter : public rapidjson::Writer<StringOutput> {
 public:
  using Writer::Writer;
  void Text(std::string_view text) {
    Prefix(rapidjson::kStringType);
    AppendQuoted(*os_, text);
    EndValue(true);
  }
  // Writes the list at `hole` (of type `holeType`) as "[]" and notes where
  // its "]" went: the text on either side is the text around the list.
  [[nodiscard]] bool IsHole(const ValueType& type, const void* value) const {
    return value == hole && &type == holeType;
  }
  void WriteHole() {
    RawValue("[]", 2, rapidjson::kArrayType);
    holeAt = os_->Size() - 1;
    hole = nullptr;  // a value is only ever written once
  }
  const ValueType* holeType = nullptr;
  const void* hole = nullptr;
  size_t holeAt = std::string::npos;
};

void WriteString(JsonWriter& w, const std::string& text) {
  w.Text(text);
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
  w.Text(name);
  WriteFloat(w, value);
}

void WriteValue(JsonWriter& w, const ValueType& type, const void* value);

// A list of records keyed by their first member, as one object.
void WriteKeyed(JsonWriter& w, const ValueType& type, const void* value) {
  void* v = const_cast<void*>(value);
  if (type.kind == Kind::Optional) {
    if (void* held = type.value(v))
      WriteKeyed(w, *type.element, held);
    else
      w.Null();
    return;
  }
  const TypeInfo* element =
      type.kind == Kind::List && type.element->kind == Kind::Record ? type.element->record()
                                                                    : nullptr;
  if (!element || element->fields.size() < 2 || element->fields[0].type->kind != Kind::String) {
    WriteValue(w, type, value);  // not a keyed list: written as its type writes it
    return;
  }
  w.StartObject();
  for (size_t i = 0, n = type.size(value); i < n; ++i) {
    void* item = type.at(v, i);
    w.Text(*static_cast<const std::string*>(element->fields[0].access(item)));
    WriteValue(w, *element->fields[1].type, element->fields[1].access(item));
  }
  w.EndObject();
}

// Members of a record, the base's first, without building a list of them.
void WriteMembers(JsonWriter& w, const TypeInfo& info, void* record) {
  if (info.base) WriteMembers(w, *info.base, record);
  for (const FieldDesc& f : info.fields) {
    void* value = f.access(record);
    if (HasForm(f.json, JsonForm::OmitAbsent) && f.type->kind == Kind::Optional &&
        !f.type->has(value))
      continue;
    w.Text(f.name);
    if (HasForm(f.json, JsonForm::Keyed))
      WriteKeyed(w, *f.type, value);
    else
      WriteValue(w, *f.type, value);
  }
}

void WriteValue(JsonWriter& w, const ValueType& type, const void* value) {
  if (w.IsHole(type, value)) {
    w.WriteHole();
    return;
  }
  // The type-erased operations take non-const pointers; nothing is changed.
  void* v = const_cast<void*>(value);
  switch (type.kind) {
    case Kind::Int:
      w.Int(*static_cast<const int*>(value));
      break;
    case Kind::Enum:
      // As a serializer writes an enumeration: its number.
      w.Int(type.enumInfo->get(value));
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

// One buffer per thread, kept between calls (WriteValue never calls back here).
std::string& WriteBuffer() {
  thread_local std::string buffer;
  return buffer;
}

}  // namespace

std::string WriteJson(const ValueType& type, const void* value) {
  StringOutput stream(WriteBuffer());
  JsonWriter writer(stream);
  WriteValue(writer, type, value);
  return stream.Text();
}

// ---------------------------------------------------------------------------
// Texts in pieces

const std::string& JsonPiece::Text() const {
  std::call_once(written_, [this] {
    text_ = WriteJson(type_, value_.get());
    value_.reset();
  });
  return text_;
}

std::string JsonPieces::Join() const {
  size_t size = head_.size() + tail_.size() + items_.size();
  for (const auto& item : items_) size += item->Text().size();
  std::string out;
  out.reserve(size);
  out += head_;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) out += ',';
    out += items_[i]->Text();
  }
  out += tail_;
  return out;
}

void JsonListCache::Changed(size_t index) {
  if (index < kept_.size()) kept_[index].reset();
}

JsonPieces JsonListCache::Around(const ValueType& type, const void* value,
                                 const ValueType& listType, const void* list, bool& found) {
  StringOutput stream(WriteBuffer());
  JsonWriter writer(stream);
  writer.holeType = &listType;
  writer.hole = list;
  WriteValue(writer, type, value);
  JsonPieces out;
  found = writer.holeAt != std::string::npos;
  if (!found) {
    out.head_ = stream.Text();
    return out;
  }
  out.head_ = stream.Text(0, writer.holeAt);
  out.tail_ = stream.Text(writer.holeAt, stream.Size());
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

// A keyed list (JsonForm::Keyed) from one object.
bool ReadKeyed(const rapidjson::Value& j, const ValueType& type, void* v, int depth) {
  if (type.kind == Kind::Optional) {
    if (j.IsNull()) {
      type.clear(v);
      return true;
    }
    return ReadKeyed(j, *type.element, type.emplace(v), depth + 1);
  }
  const TypeInfo* element =
      type.kind == Kind::List && type.element->kind == Kind::Record ? type.element->record()
                                                                    : nullptr;
  if (!element || element->fields.size() < 2 || element->fields[0].type->kind != Kind::String)
    return ReadValue(j, type, v, depth);
  if (j.IsNull()) {
    type.resize(v, 0);
    return true;
  }
  if (!j.IsObject()) return false;
  type.resize(v, j.MemberCount());
  size_t i = 0;
  for (auto it = j.MemberBegin(); it != j.MemberEnd(); ++it, ++i) {
    void* item = type.at(v, i);
    if (!ReadValue(it->name, *element->fields[0].type, element->fields[0].access(item),
                   depth + 1) ||
        !ReadValue(it->value, *element->fields[1].type, element->fields[1].access(item),
                   depth + 1))
      return false;
  }
  return true;
}

// Members of a record, the base's first; missing ones keep their defaults.
bool ReadMembers(const rapidjson::Value& j, const TypeInfo& info, void* record, int depth) {
  if (info.base && !ReadMembers(j, *info.base, record, depth)) return false;
  for (const FieldDesc& f : info.fields) {
    auto it = j.FindMember(rapidjson::StringRef(f.name.data(), f.name.size()));
    if (it == j.MemberEnd()) continue;
    const bool ok = HasForm(f.json, JsonForm::Keyed)
                        ? ReadKeyed(it->value, *f.type, f.access(record), depth + 1)
                        : ReadValue(it->value, *f.type, f.access(record), depth + 1);
    if (!ok) return false;
  }
  return true;
}

bool ReadValue(const rapidjson::Value& j, const ValueType& type, void* v, int depth) {
  if (depth > kMaxDepth) return false;
  switch (type.kind) {
    case Kind::Int:
      return ReadInt(j, *static_cast<int*>(v));
    case Kind::Enum: {
      int number = 0;
      if (!ReadInt(j, number) || !type.enumInfo->Find(number)) return false;
      type.enumInfo->set(v, number);
      return true;
    }
    case Kind::Float:
      return ReadFloat(j, *static_cast<float*>(v));
    case Kind::Bool:
      if (!j.IsBool()) return false;
      *static_cast<bool*>(v) = j.GetBool();
      return true;
    case Kind::String:
      return ReadText(j, *static_cast<std::string*>(v));
    case Kind::Picture:
    case Kind::Font: {
      std::string path;
      if (!ReadText(j, path)) return false;
      (type.kind == Kind::Picture ? static_cast<Picture*>(v)->path : static_cast<Font*>(v)->path) = path;
      return true;
    }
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

// Whether arrays and objects in `text` nest deeper than `limit` anywhere,
// inside members a record ignores too (strings are skipped). Parsing keeps
// the stack flat whatever the depth, but no record nests that deep: such a
// text is damage, not a record to read as its defaults.
bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

bool ReadJson(std::string_view text, const ValueType& type, void* value) {
  if (text.empty()) return false;
  // No JSON text holds a raw NUL byte; the parser would take the first one as
  // the end, and a file of a value followed by NUL and garbage would load.
  // Anything else after the value is refused by the parser itself.
  if (text.find('\0') != std::string_view::npos) return false;
  if (NestsDeeperThan(text, kMaxDepth)) return false;
  try {
    rapidjson::Document doc;
    // Iterative parsing keeps the stack flat whatever the nesting of the text.
    // Numbers use the normal conversion: RapidJSON 1.1's full-precision one
    // misreads some texts (a zero with a large exponent, a significand that
    // rounds past 64 bits) through undefined behaviour, and records hold floats,
    // for which the normal conversion is exact enough.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) return false;
    // A top-level record or list must be there: null is not one.
    if (doc.IsNull() && (type.kind == Kind::Record || type.kind == Kind::List)) return false;
    return ReadValue(doc, type, value, 0);
  } catch (...) {
    return false;
  }
}

}  // namespace cp
