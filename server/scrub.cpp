#include "scrub.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "crypto.h"
#include "platform/math.h"
#include "service.h"

namespace cp::server {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A field or member whose value is a credential.
bool IsCredentialName(std::string_view name) {
  const std::string lower = Lower(name);
  return lower.find("password") != std::string::npos || lower == "secret";
}

// Form unescaping that keeps a malformed %-escape as it is, so that a body
// the handlers could not decode is still read field by field here.
std::string LenientUnescape(std::string_view in) {
  std::string out;
  UnescapeFormPart(in, &out, /*lenient=*/true);
  return out;
}

std::string FormEscape(std::string_view in) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : in) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Reads the JSON string starting at the quote `text[at]`: its decoded text
// (escapes resolved well enough to compare member names) and the index just
// past its closing quote. Nothing when it is not closed.
std::optional<std::string> ReadJsonString(const std::string& text, size_t at, size_t* end) {
  std::string out;
  for (size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      *end = i + 1;
      return out;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i >= text.size()) break;
    switch (text[i]) {
      case 'u': {
        unsigned code = 0;
        bool ok = i + 4 < text.size();
        for (int k = 1; ok && k <= 4; ++k) {
          const int h = HexDigit(text[i + k]);
          ok = h >= 0;
          code = code * 16 + static_cast<unsigned>(std::max(h, 0));
        }
        if (!ok) break;
        i += 4;
        // Names are compared in ASCII; anything else only has to differ.
        out.push_back(code < 0x80 ? static_cast<char>(code) : '\x80');
        break;
      }
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      default:
        out.push_back(text[i]);
    }
  }
  return std::nullopt;
}

size_t SkipSpace(const std::string& text, size_t i) {
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
    ++i;
  return i;
}

// Replaces the value of every credential member of the JSON text (valid or
// not); the values removed go to `found`. True when something changed.
bool ScrubJsonMembers(std::string& text, std::vector<std::string>* found) {
  bool changed = false;
  const std::string quotedMarker = "\"" + std::string(kRemovedMarker) + "\"";
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      ++i;
      continue;
    }
    size_t end = 0;
    const auto name = ReadJsonString(text, i, &end);
    if (!name) break;
    size_t j = SkipSpace(text, end);
    if (j >= text.size() || text[j] != ':' || !IsCredentialName(*name)) {
      i = end;
      continue;
    }
    j = SkipSpace(text, j + 1);
    size_t valueEnd = j;
    if (j < text.size() && text[j] == '"') {
      const auto value = ReadJsonString(text, j, &valueEnd);
      if (!value) valueEnd = text.size();  // unclosed: everything after it goes
      found->push_back(value.value_or(text.substr(j + 1)));
    } else {
      while (valueEnd < text.size() &&
             std::string_view(",}] \t\r\n").find(text[valueEnd]) == std::string_view::npos)
        ++valueEnd;
      found->push_back(text.substr(j, valueEnd - j));
    }
    if (valueEnd > j && text.compare(j, valueEnd - j, quotedMarker) != 0) {
      text.replace(j, valueEnd - j, quotedMarker);
      changed = true;
    }
    i = j + quotedMarker.size();
  }
  return changed;
}

// The forms in which a password may show up elsewhere in a body.
std::vector<std::string> Encodings(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  const auto add = [&](const std::string& v) {
    if (v.size() >= 4 && v != kRemovedMarker && std::find(out.begin(), out.end(), v) == out.end())
      out.push_back(v);
  };
  for (const std::string& sent : values) {
    add(sent);
    std::string plain = sent;
    for (int i = 0; i < 2; ++i) {
      auto decoded = Base64Decode(plain);
      if (!decoded || decoded->empty()) break;
      plain = std::move(*decoded);
      add(plain);
    }
    const std::string once = Base64Encode(plain);
    add(once);
    add(Base64Encode(once));
  }
  // The longest first, so that a password inside its own encoding goes whole.
  std::sort(out.begin(), out.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return out;
}

bool ReplaceAll(std::string& text, const std::string& what) {
  bool changed = false;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos;) {
    text.replace(at, what.size(), kRemovedMarker);
    at += kRemovedMarker.size();
    changed = true;
  }
  return changed;
}

struct Part {
  std::string_view raw;
  std::string_view rawName;
  bool hasValue = false;
  bool credential = false;
  std::string value;  // decoded (the whole part when it has no '=')
};

}  // namespace

std::string ScrubCredentials(std::string_view body) {
  std::vector<Part> parts;
  std::vector<std::string> secrets;
  for (size_t start = 0; start <= body.size();) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    Part p;
    p.raw = body.substr(start, end - start);
    const size_t eq = p.raw.find('=');
    p.hasValue = eq != std::string_view::npos;
    p.rawName = p.raw.substr(0, eq);
    // A part without '=' that names a password is a field name with the
    // value inside it (an escaped '='): it goes whole.
    p.credential = IsCredentialName(LenientUnescape(p.rawName));
    p.value = LenientUnescape(p.hasValue ? p.raw.substr(eq + 1) : p.raw);
    if (p.credential && p.hasValue) secrets.push_back(p.value);
    parts.push_back(std::move(p));
    start = end + 1;
  }
  // Members found in JSON texts count as passwords for the other parts too.
  std::vector<bool> changed(parts.size(), false);
  for (size_t i = 0; i < parts.size(); ++i)
    if (!parts[i].credential) changed[i] = ScrubJsonMembers(parts[i].value, &secrets);
  const std::vector<std::string> encodings = Encodings(secrets);

  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    Part& p = parts[i];
    if (i) out.push_back('&');
    if (p.credential) {
      if (p.hasValue) out.append(p.rawName).append("=");
      out.append(kRemovedMarker);
      continue;
    }
    for (const std::string& e : encodings) changed[i] = ReplaceAll(p.value, e) || changed[i];
    if (!changed[i]) {
      out.append(p.raw);
    } else if (p.hasValue) {
      out.append(p.rawName).append("=").append(FormEscape(p.value));
    } else {
      out.append(FormEscape(p.value));
    }
  }
  return out;
}

}  // namespace cp::server
