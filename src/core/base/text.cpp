/*
 * Text helpers over UTF-8 strings: trimming, splitting, parsing numbers, case mapping limited to
 * ASCII and Latin-1, and counting or cutting by code point. Case mapping decodes only two-byte
 * sequences. The validators share Utf8Sequence, which rejects overlong forms, surrogates and code
 * points above U+10FFFF.
 */
#include "base/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qv::text {
namespace {

// Only space, tab, CR and LF count as blank for Trim.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Maps one code point; only ASCII and Latin-1 letters change.
char32_t MapCase(char32_t c, bool upper) {
  if (upper) {
    // A Latin-1 small letter lies 32 above its capital; 0xF7 and 0xD7 are the division and
    // multiplication signs, which are left alone.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  } else {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  }
  return c;
}

std::string MapText(std::string_view s, bool upper) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(MapCase(b, upper));
      ++i;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) {
      // Decodes the two-byte sequence, maps it and encodes it again: é (C3 A9) is U+00E9, which is
      // raised to U+00C9 and written as C3 89.
      char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
      c = MapCase(c, upper);
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      i += 2;
    } else {
      // Longer sequences and stray continuation bytes are copied byte by byte, unchanged.
      out += s[i];
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string Upper(std::string_view s) { return MapText(s, true); }
std::string Lower(std::string_view s) { return MapText(s, false); }

std::string RaiseFirstLetter(const std::string& s) {
  if (s.empty()) return s;
  const auto lead = static_cast<unsigned char>(s[0]);
  // The lead byte gives the length of the first character, cut to the string's size when the
  // sequence is truncated.
  size_t n = 1;
  if (lead >= 0xF0) n = 4;
  else if (lead >= 0xE0) n = 3;
  else if (lead >= 0xC0) n = 2;
  n = std::min(n, s.size());
  return Upper(s.substr(0, n)) + s.substr(n);
}
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  bool ascii = true;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x | y) & 0x80) {
      ascii = false;
      break;
    }
    // Bytes that differ only in bit 0x20 are one letter in two cases, e.g. o (0x6F) and O (0x4F).
    if (x != y && (x | 0x20) != (y | 0x20)) return false;
    // '@' and '`' (and the like) differ only in bit 0x20 but are no letters.
    if (x != y && !((x | 0x20) >= 'a' && (x | 0x20) <= 'z')) return false;
  }
  // Field and table names are plain ASCII; other texts take the full way.
  return ascii || Upper(a) == Upper(b);
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    // Always gives at least one part: "" gives one empty part, and "a;;b" gives a, an empty part,
    // and b.
    size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

size_t Length(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string Left(std::string_view s, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Counts lead bytes only and, on reaching the start of character n+1, returns what came before
    // it, so Left("äbc", 2) is "äb".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return std::string(s.substr(0, i));
      ++count;
    }
  }
  return std::string(s);
}

std::optional<long long> ParseInt(std::string_view s) {
  std::string t = Trim(s);
  if (t.empty()) return std::nullopt;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  // Only an optional sign followed by digits passes, so strtoll reads the whole text; "+" alone or
  // "1.5" gives nullopt.
  for (size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return std::nullopt;
  errno = 0;
  long long v = std::strtoll(t.c_str(), nullptr, 10);
  // A value beyond the range of long long gives nullopt, not a clamped value.
  if (errno == ERANGE) return std::nullopt;
  return v;
}

std::optional<double> ParseDouble(std::string_view s) {
  std::string t = Trim(s);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  // The whole trimmed text must be consumed, so "12abc" gives nullopt.
  if (end != t.c_str() + t.size() || errno == ERANGE) return std::nullopt;
  return v;
}

std::string Column(std::string_view s, int index, char sep) {
  auto parts = Split(s, sep);
  // An index outside the parts gives an empty string, the same as an empty column.
  if (index < 0 || static_cast<size_t>(index) >= parts.size()) return {};
  return Trim(parts[index]);
}

namespace {

// Length of the valid UTF-8 sequence starting at s[i] and its code point;
// 0 when the bytes there do not form one (overlong forms and surrogates included).
size_t Utf8Sequence(std::string_view s, size_t i, char32_t* code) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  size_t n;
  char32_t cp;
  if (b < 0x80) {
    *code = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // E0 80 80 decodes to 0 in three bytes and is rejected as overlong; the lead bytes C0 and C1
  // were already refused above for the same reason.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *code = cp;
  return n;
}

}  // namespace

std::string PlainTextProblem(std::string_view s) {
  size_t character = 0;
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const size_t n = Utf8Sequence(s, i, &cp);
    if (n == 0) return "invalid UTF-8 at byte " + std::to_string(i + 1);
    ++character;
    // C0 and C1 controls are refused, tab and newline included: a tab after "a" gives "control
    // character U+0009 at character 2".
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cp));
      return "control character U+" + std::string(hex) + " at character " + std::to_string(character);
    }
    i += n;
  }
  return {};
}

std::optional<size_t> InvalidUtf8At(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const size_t n = Utf8Sequence(s, i, &cp);
    // The offset is zero-based, unlike the one-based byte number that PlainTextProblem reports.
    if (n == 0) return i;
    i += n;
  }
  return std::nullopt;
}

std::string EscapeInvalidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    if (const size_t n = Utf8Sequence(s, i, &cp)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      char hex[8];
      // Each byte that starts no valid sequence becomes \xHH, and decoding resumes at the next
      // byte, so a, FF, b becomes a\xFFb.
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(s[i]));
      out += hex;
      ++i;
    }
  }
  return out;
}

}  // namespace qv::text
