// Ids of the user-interface tests' resources (UiTest.rc).
#pragma once

#define IDI_TEST 1
#define IDS_TEST_TITLE 1  // a frame window's icon and title share their id
#define IDS_KEY_SAVE 101
#define IDS_KEY_MENU 102

// Resources are looked up by type as well as number, so a dialog may reuse a string's number, as
// 101 and 102 do here.
#define IDD_CONTROLS 100
#define IDD_OUTSIDE 101
#define IDD_UNKNOWN_CLASS 102
#define IDD_SEPARATORS 103

// A dialog finds its controls by these numbers, so two controls in one dialog need different ones.
#define IDC_LABEL 1000
#define IDC_NAME 1001
#define IDC_ICON 1002
#define IDC_CENTRED 1003
#define IDC_CHECK 1004
#define IDC_THREE 1005
#define IDC_GROUP 1006
#define IDC_LOW 1007
#define IDC_HIGH 1008
#define IDC_LIST 1009
#define IDC_SPIN_LIST 1010
#define IDC_SPINNER 1011
#define IDC_WIDE 1012
#define IDC_AWAY 1013

#define IDM_POPUP 200
#define IDM_BAR_MENU 201
#define IDR_BAR 202
#define IDR_BAR_AS_MENU 203
#define IDR_BAR_SHORT 204

// Command ids arrive in the low word of WM_COMMAND's wParam, so they must fit in 16 bits.
#define IDM_OPEN 300
#define IDM_SAVE 301
#define IDM_FIRST 302
#define IDM_SECOND 303
#define IDM_DISABLED 304
#define IDM_EXIT 305
#define IDM_MENU_KEY 306
#define IDM_DONE 702
#define IDM_RESET 307
