#pragma once
// Keys typed while an update runs on a terminal would be echoed into the progress line redrawn
// in place and break it, and would wait in the input to answer whatever reads it next. While a
// TypedKeysHidden stands and stdin is a terminal, the terminal neither echoes them nor gathers
// them into lines; Ctrl-C still interrupts. When it ends, the terminal is put back as it was,
// and what was typed meanwhile is discarded.
// On Linux through termios (ECHO and ICANON cleared; nothing is done for a process in the
// background of its terminal, which would be stopped for it), on Windows through the input
// console's mode (ENABLE_ECHO_INPUT and ENABLE_LINE_INPUT cleared): typed_keys_linux.cpp,
// typed_keys_win32.cpp.
namespace ombrix::cli {

class TypedKeysHidden {
 public:
  TypedKeysHidden();
  // Puts the terminal back (RestoreTypedKeys) when this one changed it: one made while another
  // stands leaves it to that one.
  ~TypedKeysHidden();
  TypedKeysHidden(const TypedKeysHidden&) = delete;
  TypedKeysHidden& operator=(const TypedKeysHidden&) = delete;

 private:
  bool m_changed = false;
};

// Puts the terminal back as it was before the TypedKeysHidden, at once, if one stands and has
// not done so yet. Safe in a signal handler (and in Windows' console handler): for a program
// that ends without unwinding (InterruptGuard's second interrupt, EndNow).
void RestoreTypedKeys() noexcept;

}  // namespace ombrix::cli
