// Resource IDs of the driver's test target (shared by the resource script and the code).
#pragma once

#define IDD_TARGET 100
#define IDC_NAME 1001
#define IDC_SHOW 1002
#define IDC_TREE 1003
#define IDC_STATUS 1004
#define IDC_COLOUR 1005
#define IDC_ASK 1006
#define IDC_QUIT 1007
#define IDC_LIST 1008
#define IDC_CANVAS 1009
#define IDC_CURSOR 1010

// The canvas's popup menu.
#define IDM_RED 2001
#define IDM_GREEN 2002
#define IDR_CANVAS_MENU 200
