#pragma once
// CUpdateApp: the application object. The program defines one static instance (main_*.cpp).
#include "platform/win32/framework/cwinapp.h"

class CUpdateApp : public CWinApp {
 public:
  CUpdateApp() = default;  // no name of its own: message boxes show the executable's name
  ~CUpdateApp() override = default;

  static const MessageMap* GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  // Runs the dialog modally, then returns FALSE: the process ends when the dialog ends.
  BOOL InitInstance() override;
};
