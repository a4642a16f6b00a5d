#pragma once
#include <string>

namespace tabulon {

// What names a page that has no title of its own, as other browsers label
// its tab: the last segment of the address's path (its %XX escapes decoded
// when they spell UTF-8 text), or the host when the path is empty. Addresses
// without a host or a path to name (about:blank, data:) give "". The host
// keeps its port.
std::string UntitledPageName(const std::string& address);

}  // namespace tabulon
