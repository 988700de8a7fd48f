#pragma once
// Resource numbers of update.rc, shared by the program and the resource script (which the
// resource compiler reads with this file as C preprocessor input: defines only).

#define IDD_UPDATE_DIALOG 102
#define IDR_MAINFRAME 152

#define IDC_PROGRESS 1003
#define IDC_UPDATE_BUTTON 1007
#define IDC_HINT 1008
#define IDC_DONE_LABEL -1
