#include "browsing/page_name.h"

namespace tabulon {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether the bytes are UTF-8 with no control characters: text a label
// can show as it is.
bool ShowableUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int more = 0;
    unsigned code = c;
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) return false;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    for (int k = 1; k <= more; ++k) {
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and C1 controls are not text.
    static constexpr unsigned kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[more] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
        (code >= 0x80 && code < 0xA0)) {
      return false;
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

// The segment with its escapes decoded; as it was when the decoded bytes
// are not text.
std::string Decoded(const std::string& segment) {
  std::string out;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && HexDigit(segment[i + 1]) >= 0 &&
        HexDigit(segment[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(segment[i + 1]) * 16 + HexDigit(segment[i + 2]));
      i += 2;
    } else {
      out += segment[i];
    }
  }
  return ShowableUtf8(out) ? out : segment;
}

}  // namespace

std::string UntitledPageName(const std::string& address) {
  const std::size_t scheme_end = address.find("://");
  if (scheme_end == std::string::npos) return "";
  const std::size_t authority = scheme_end + 3;
  std::size_t end = address.find_first_of("?#", authority);
  if (end == std::string::npos) end = address.size();
  const std::size_t path = address.find('/', authority);
  const std::size_t path_start = path == std::string::npos || path > end ? end : path;
  std::string host = address.substr(authority, path_start - authority);
  if (const std::size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  // The last segment that is not empty: "/dir/" is named by "dir".
  std::size_t last = end;
  while (last > path_start && address[last - 1] == '/') --last;
  if (last == path_start) return host;
  const std::size_t first = address.rfind('/', last - 1) + 1;
  return Decoded(address.substr(first, last - first));
}

}  // namespace tabulon
