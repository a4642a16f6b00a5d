#include "browsing/readable_address.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <vector>

namespace tabulon {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// ---- Hosts ----

// Punycode as RFC 3492 gives it; false for anything that is not.
bool DecodePunycode(std::string_view in, std::u32string& out) {
  constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  constexpr std::uint32_t kMax = 0x10FFFF;
  const auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
      delta /= kBase - kTMin;
      k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };
  const std::size_t delimiter = in.rfind('-');
  std::size_t pos = 0;
  out.clear();
  if (delimiter != std::string_view::npos) {
    for (; pos < delimiter; ++pos) {
      if (static_cast<unsigned char>(in[pos]) >= 0x80) return false;
      out += static_cast<char32_t>(in[pos]);
    }
    ++pos;
  }
  std::uint32_t n = 0x80, i = 0, bias = 72;
  while (pos < in.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (pos >= in.size()) return false;
      const char c = in[pos++];
      std::uint32_t digit = kBase;
      if (c >= 'a' && c <= 'z') digit = static_cast<std::uint32_t>(c - 'a');
      if (c >= 'A' && c <= 'Z') digit = static_cast<std::uint32_t>(c - 'A');
      if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0' + 26);
      if (digit >= kBase || digit > (kMax * 64 - i) / w) return false;
      i += digit * w;
      const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
      if (digit < t) break;
      if (w > kMax * 64 / (kBase - t)) return false;
      w *= kBase - t;
    }
    const auto points = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(i - old_i, points, old_i == 0);
    n += i / points;
    i %= points;
    if (n > kMax || (n >= 0xD800 && n <= 0xDFFF)) return false;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return true;
}

enum class Script {
  kCommon,
  kLatin,
  kGreek,
  kCyrillic,
  kHan,
  kHiragana,
  kKatakana,
  kKana,
  kHangul,
  kBopomofo,
  kArabic,
  kHebrew,
  kThai,
  kUnknown
};

struct Range {
  char32_t first, last;
  Script script;
};

// The letters a host label may be written in. Signs, symbols, spaces and the
// scripts not listed keep the label in punycode.
constexpr Range kScripts[] = {
    {'-', '-', Script::kCommon},         {'0', '9', Script::kCommon},
    {'a', 'z', Script::kLatin},          {0x00DF, 0x00F6, Script::kLatin},
    {0x00F8, 0x024F, Script::kLatin},    {0x0370, 0x0373, Script::kGreek},
    {0x0377, 0x0377, Script::kGreek},    {0x037B, 0x037D, Script::kGreek},
    {0x0390, 0x03CE, Script::kGreek},    {0x03D7, 0x03FF, Script::kGreek},
    {0x0430, 0x045F, Script::kCyrillic}, {0x0461, 0x0481, Script::kCyrillic},
    {0x048B, 0x052F, Script::kCyrillic}, {0x0591, 0x05C7, Script::kHebrew},
    {0x05D0, 0x05EA, Script::kHebrew},   {0x05F0, 0x05F2, Script::kHebrew},
    {0x0620, 0x065F, Script::kArabic},   {0x066E, 0x06D3, Script::kArabic},
    {0x06D5, 0x06DC, Script::kArabic},   {0x06DF, 0x06E8, Script::kArabic},
    {0x06EA, 0x06FF, Script::kArabic},   {0x0E01, 0x0E3A, Script::kThai},
    {0x0E40, 0x0E4E, Script::kThai},     {0x1100, 0x11FF, Script::kHangul},
    {0x1E00, 0x1EFF, Script::kLatin},    {0x1F00, 0x1FFF, Script::kGreek},
    {0x3005, 0x3007, Script::kHan},      {0x3041, 0x3096, Script::kHiragana},
    {0x3099, 0x309C, Script::kKana},     {0x309D, 0x309F, Script::kHiragana},
    {0x30A1, 0x30FA, Script::kKatakana}, {0x30FC, 0x30FC, Script::kKana},
    {0x30FD, 0x30FF, Script::kKatakana}, {0x3105, 0x312F, Script::kBopomofo},
    {0x31A0, 0x31BF, Script::kBopomofo}, {0x31F0, 0x31FF, Script::kKatakana},
    {0x3400, 0x4DBF, Script::kHan},      {0x4E00, 0x9FFF, Script::kHan},
    {0xA960, 0xA97F, Script::kHangul},   {0xAC00, 0xD7A3, Script::kHangul},
    {0xD7B0, 0xD7FF, Script::kHangul},   {0xF900, 0xFAFF, Script::kHan},
    {0x20000, 0x323AF, Script::kHan},
};

Script ScriptOf(char32_t c) {
  for (const Range& r : kScripts) {
    if (c >= r.first && c <= r.last) return r.script;
  }
  return Script::kUnknown;
}

// Cyrillic letters that look like Latin ones: a label made only of these
// (аррӏе) reads as a Latin name it is not.
bool LooksLatin(char32_t c) {
  static constexpr char32_t kLookAlikes[] = {
      0x0430, 0x0433, 0x0435, 0x043E, 0x043F, 0x0440, 0x0441, 0x0443, 0x0445, 0x044A, 0x044C,
      0x0455, 0x0456, 0x0458, 0x0461, 0x0475, 0x04BB, 0x04BD, 0x04CF, 0x0501, 0x051B, 0x051D};
  return std::find(std::begin(kLookAlikes), std::end(kLookAlikes), c) != std::end(kLookAlikes);
}

// Chromium's rule: one script a label, or Latin with the scripts written
// beside Han in Japanese, Chinese or Korean.
bool SafeLabel(const std::u32string& label) {
  std::set<Script> scripts;
  bool only_look_alikes = true;
  bool any_non_ascii = false;
  for (const char32_t c : label) {
    const Script s = ScriptOf(c);
    if (s == Script::kUnknown) return false;
    if (s != Script::kCommon) scripts.insert(s);
    if (c >= 0x80) any_non_ascii = true;
    if (s != Script::kCommon && !LooksLatin(c)) only_look_alikes = false;
  }
  // A punycode label of ASCII only is not one any registry hands out.
  if (!any_non_ascii) return false;
  if (scripts == std::set<Script>{Script::kCyrillic} && only_look_alikes) return false;
  // The prolonged sound and voicing marks belong to kana.
  if (scripts.count(Script::kKana) && !scripts.count(Script::kHiragana) &&
      !scripts.count(Script::kKatakana)) {
    return false;
  }
  scripts.erase(Script::kKana);
  if (scripts.size() <= 1) return true;
  const auto within = [&](std::set<Script> allowed) {
    return std::includes(allowed.begin(), allowed.end(), scripts.begin(), scripts.end());
  };
  return within({Script::kLatin, Script::kHan, Script::kHiragana, Script::kKatakana}) ||
         within({Script::kLatin, Script::kHan, Script::kBopomofo}) ||
         within({Script::kLatin, Script::kHan, Script::kHangul});
}

bool IsAce(std::string_view label) {
  return label.size() > 4 && (label[0] == 'x' || label[0] == 'X') &&
         (label[1] == 'n' || label[1] == 'N') && label[2] == '-' && label[3] == '-';
}

// The host in Unicode when every label may be; otherwise as it is, whole:
// one shown label could lend its credibility to a punycode neighbour.
std::string ReadableHost(std::string_view host) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view label = host.substr(start, dot - start);
    if (IsAce(label)) {
      std::u32string decoded;
      if (label.size() > 63 || !DecodePunycode(label.substr(4), decoded) || !SafeLabel(decoded)) {
        return std::string(host);
      }
      for (const char32_t c : decoded) AppendUtf8(out, c);
    } else {
      out += label;
    }
    if (dot == host.size()) return out;
    out += '.';
    start = dot + 1;
  }
}

// ---- Paths, queries and fragments ----

// Characters shown decoded: not blank, not invisible, not reordering the
// text around them, and not folded to ASCII by the URL box on Enter.
bool Showable(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kHidden[] = {
      {0x0000, 0x00A0},   {0x00AD, 0x00AD},    {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},
      {0x1680, 0x1680},   {0x17B4, 0x17B5},    {0x180B, 0x180F}, {0x2000, 0x200F}, {0x2028, 0x202F},
      {0x205F, 0x206F},   {0x3000, 0x3000},    {0x3164, 0x3164}, {0xD800, 0xF8FF}, {0xFDD0, 0xFDEF},
      {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},    {0xFF01, 0xFF5E}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFF},
      {0x1F50F, 0x1F513}, {0xE0000, 0x10FFFF},
  };
  if ((c & 0xFFFE) == 0xFFFE) return false;
  for (const auto& [first, last] : kHidden) {
    if (c >= first && c <= last) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the escape at text[i], or -1.
int EscapedByte(std::string_view text, std::size_t i) {
  if (i + 2 >= text.size() || text[i] != '%') return -1;
  const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The character whose UTF-8 escapes start at text[i], and how many escapes
// it takes; 0 escapes when there is no such well-formed, non-ASCII character.
std::size_t EscapedCharacter(std::string_view text, std::size_t i, char32_t& c) {
  const int lead = EscapedByte(text, i);
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  c = static_cast<char32_t>(lead & (0x3F >> (length - 1)));
  for (std::size_t k = 1; k < length; ++k) {
    const int next = EscapedByte(text, i + 3 * k);
    if (next < 0x80 || next > 0xBF) return 0;
    c = (c << 6) | static_cast<char32_t>(next & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

std::string ReadableRest(std::string_view rest) {
  std::string out;
  out.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size();) {
    char32_t c = 0;
    const std::size_t escapes = EscapedCharacter(rest, i, c);
    if (escapes > 0 && Showable(c)) {
      AppendUtf8(out, c);
      i += 3 * escapes;
    } else if (EscapedByte(rest, i) >= 0) {
      out += rest.substr(i, 3);
      i += 3;
    } else {
      out += rest[i++];
    }
  }
  return out;
}

}  // namespace

std::string ReadableAddress(std::string_view address) {
  // Only addresses with a host: "scheme://".
  std::size_t colon = 0;
  while (colon < address.size() &&
         (std::isalnum(static_cast<unsigned char>(address[colon])) || address[colon] == '+' ||
          address[colon] == '-' || address[colon] == '.')) {
    ++colon;
  }
  if (colon == 0 || address.compare(colon, 3, "://") != 0) return std::string(address);
  const std::size_t authority = colon + 3;
  const std::size_t rest = std::min(address.find_first_of("/?#", authority), address.size());
  // The host comes after any user name and before any port; an IPv6
  // literal has no punycode in it.
  std::size_t host = address.rfind('@', rest);
  host = host == std::string_view::npos || host < authority ? authority : host + 1;
  std::size_t host_end = rest;
  if (host < rest && address[host] != '[') {
    host_end = std::min(address.find(':', host), rest);
  }
  return std::string(address.substr(0, host)) +
         ReadableHost(address.substr(host, host_end - host)) +
         std::string(address.substr(host_end, rest - host_end)) +
         ReadableRest(address.substr(rest));
}

}  // namespace tabulon
