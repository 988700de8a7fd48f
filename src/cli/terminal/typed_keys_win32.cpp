// Typed keys in a Windows console: echo and line input off through the console's mode while an update runs.
#include "cli/terminal/typed_keys.h"

#include <windows.h>

#include <atomic>

namespace ombrix::cli {
namespace {

// The console handler runs on a thread of its own: the mode to put back is written before the
// flag is raised, and whoever lowers the flag first puts it back.
DWORD g_savedMode = 0;
std::atomic<bool> g_hidden{false};

}  // namespace

TypedKeysHidden::TypedKeysHidden() {
  if (g_hidden) return;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // Fails for anything that is not a console: a pipe, a file, none.
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode)) return;
  g_savedMode = mode;
  g_hidden = true;
  if (!::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT))) g_hidden = false;
  m_changed = g_hidden;
}

TypedKeysHidden::~TypedKeysHidden() {
  if (m_changed) RestoreTypedKeys();
}

void RestoreTypedKeys() noexcept {
  if (!g_hidden.exchange(false)) return;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetConsoleMode(input, g_savedMode);
  // What was typed during the update is dropped, not handed to the next program.
  ::FlushConsoleInputBuffer(input);
}

}  // namespace ombrix::cli
