// Typed keys on a Linux terminal: echo and line gathering off through termios while an update runs.
#include "cli/terminal/typed_keys.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace ombrix::cli {
namespace {

// Set by the constructor before the terminal is changed, read by a signal handler: a flag
// that can be read there, and the settings to put back, written before the flag is raised.
termios g_saved{};
volatile std::sig_atomic_t g_hidden = 0;

}  // namespace

TypedKeysHidden::TypedKeysHidden() {
  if (g_hidden != 0 || isatty(STDIN_FILENO) == 0) return;
  // A process in the background of its controlling terminal would be stopped (SIGTTOU) for
  // changing it. A terminal that is not the controlling one (tcgetpgrp fails) stops nobody.
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground != -1 && foreground != getpgrp()) return;
  termios settings{};
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
  g_saved = settings;
  settings.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  g_hidden = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) g_hidden = 0;
  m_changed = g_hidden != 0;
}

TypedKeysHidden::~TypedKeysHidden() {
  if (m_changed) RestoreTypedKeys();
}

void RestoreTypedKeys() noexcept {
  if (g_hidden == 0) return;
  g_hidden = 0;
  // TCSAFLUSH: what was typed during the update is dropped, not handed to the shell.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

}  // namespace ombrix::cli
