#pragma once
#include <string>
#include <string_view>

namespace tabulon {

// An address as the URL box and the status bar show it: host labels in
// punycode become Unicode when they cannot pass for another host (one script
// a label, or the script mixes Japanese, Chinese and Korean are written in,
// and no Cyrillic label made only of Latin look-alikes), and percent-encoded
// UTF-8 after the host is decoded, except what would change the address's
// meaning or hide in it: ASCII signs, blanks, controls, invisible and bidi
// marks, and the full-width forms the URL box folds. Anything that does not
// decode cleanly is shown as it is. Only for showing: what is stored,
// compared or sent stays the address itself.
std::string ReadableAddress(std::string_view address);

}  // namespace tabulon
