#pragma once

namespace tabulon::gtk {

// Asks the running input method to switch itself on for the text box that
// has just taken the focus, so that Japanese is typed without its on key.
// Only fcitx5 lets a program ask this; with Mozc it then types hiragana.
// Without fcitx5 (IBus, no input method at all) nothing happens.
void TurnInputMethodOn();

}  // namespace tabulon::gtk
