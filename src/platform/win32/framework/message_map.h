#pragma once
// Message maps: each class that handles messages has a static table of entries (message,
// notification code, control id, handler) and names the table of its base class, so a lookup
// walks from the most derived table to the root and the first matching entry wins.
//
// A handler is a member function; the entry's thunk hands it the message's wParam and lParam,
// in that order, converted to its parameter types (a handler may take fewer), and turns its
// result into the message's result. So OnPaint() takes nothing, OnTimer(UINT_PTR) takes wParam,
// OnDeviceChange(UINT, DWORD_PTR) takes both. WM_CTLCOLOR handlers have their own entry kind.
//
// Example:
//   const MessageMap* CMyDlg::GetThisMessageMap() {
//     static const MessageMapEntry entries[] = {
//         OnMessage<CMyDlg, &CMyDlg::OnPaint>(WM_PAINT),
//         OnCommand<CMyDlg, &CMyDlg::OnGo>(IDC_GO, BN_CLICKED),
//     };
//     static const MessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
//     return &map;
//   }
#include <windows.h>

#include <cstddef>
#include <type_traits>

class CCmdTarget;
class CWnd;

// The pseudo-message under which WM_CTLCOLORMSGBOX..WM_CTLCOLORSTATIC are looked up: one entry
// serves every kind of control, the kind being handed to the handler as nCtlColor (CTLCOLOR_*).
inline constexpr UINT WM_CTLCOLOR = 0x0019;

using MessageThunk = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
  UINT message;   // WM_xxx
  UINT code;      // WM_COMMAND only: the notification code (BN_CLICKED and menu commands are 0)
  UINT id;        // WM_COMMAND only: the control or command id
  MessageThunk thunk;
};

struct MessageMap {
  const MessageMap* (*base)();  // the base class's table; nullptr at the root
  const MessageMapEntry* entries;
  std::size_t count;
};

// The entry that handles `message` (for WM_COMMAND: with this code and id), searching `map` and
// then its bases; nullptr when none does.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id);

namespace message_map_detail {

template <class P, class V>
P ConvertArgument(V value) {
  if constexpr (std::is_pointer_v<P>) {
    return reinterpret_cast<P>(value);
  } else {
    return static_cast<P>(value);
  }
}

template <class R>
LRESULT ConvertResult(R result) {
  if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<LRESULT>(result);
  } else {
    return static_cast<LRESULT>(result);
  }
}

// Calls the handler and turns its result (void gives 0) into an LRESULT.
template <class R, class Call>
LRESULT CallHandler(Call call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return 0;
  } else {
    return ConvertResult(call());
  }
}

template <class T, class C, class R>
LRESULT Invoke(T& self, R (C::*handler)(), WPARAM, LPARAM) {
  return CallHandler<R>([&] { return (self.*handler)(); });
}

template <class T, class C, class R, class A0>
LRESULT Invoke(T& self, R (C::*handler)(A0), WPARAM wParam, LPARAM) {
  return CallHandler<R>([&] { return (self.*handler)(ConvertArgument<A0>(wParam)); });
}

template <class T, class C, class R, class A0, class A1>
LRESULT Invoke(T& self, R (C::*handler)(A0, A1), WPARAM wParam, LPARAM lParam) {
  return CallHandler<R>(
      [&] { return (self.*handler)(ConvertArgument<A0>(wParam), ConvertArgument<A1>(lParam)); });
}

template <class T, auto Handler>
LRESULT Thunk(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
  return Invoke(static_cast<T&>(target), Handler, wParam, lParam);
}

// WM_CTLCOLORxxx: wParam is the control's device context, lParam its window; the kind of control
// comes from the message being dispatched. Defined with CWnd.
template <class T, auto Handler>
LRESULT CtlColorThunk(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

}  // namespace message_map_detail

// An entry for `message`, handled by T::Handler (T is the class whose table holds the entry).
template <class T, auto Handler>
constexpr MessageMapEntry OnMessage(UINT message) {
  return {message, 0, 0, &message_map_detail::Thunk<T, Handler>};
}

// An entry for WM_COMMAND from control or command `id` with notification `code`.
template <class T, auto Handler>
constexpr MessageMapEntry OnCommand(UINT id, UINT code = 0) {
  return {WM_COMMAND, code, id, &message_map_detail::Thunk<T, Handler>};
}

// An entry for the control-colour notifications: HBRUSH T::Handler(HDC, CWnd* control, UINT
// nCtlColor).
template <class T, auto Handler>
constexpr MessageMapEntry OnCtlColorMessage() {
  return {WM_CTLCOLOR, 0, 0, &message_map_detail::CtlColorThunk<T, Handler>};
}

// The root of every class that has a message map.
class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
  static const MessageMap* GetThisMessageMap();

  // Runs the handler of a WM_COMMAND if this object's map has one. True when one ran.
  bool OnCmdMsg(UINT id, UINT code, WPARAM wParam, LPARAM lParam);
};
