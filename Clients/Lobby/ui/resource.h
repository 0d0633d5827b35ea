// Resource numbers of Qorvix.exe, shared by res/Qorvix.rc and the code.
#pragma once

// Icon and window menu of the main frame.
#define IDR_MAINFRAME 128
// The player menu: one popup, "_RoomMenu".
#define IDR_ROOM_MENU 217
#define IDR_CHAT_MENU 228
// Bitmaps: the main tool bar's eight 48-pixel images, the table view's Start button (two
// halves: raised, pressed), the room tool bar's three 16-pixel images, the user card's
// picture before login.
#define IDB_MAIN_TOOLBAR 355
#define IDB_START_BUTTON 356
#define IDB_ROOM_TOOLBAR 361
#define IDB_USER_CARD 370
// The rankings dialog's header picture and background pattern.
#define IDB_RANKINGS_HEADER 267
#define IDB_RANKINGS_PATTERN 366

// The table view's cursor over a seat.
#define IDC_HAND_CURSOR 208

// Dialogs.
#define IDD_ABOUTBOX 100
#define IDD_WAIT 105
#define IDD_LOGIN 130
#define IDD_CONNECTION 140
#define IDD_TABLE_PASSWORD 150
#define IDD_ROOM_CHAT 345
#define IDD_PRIVATE_CHAT 347
#define IDD_BANK 258
#define IDD_BANK_AMOUNT 325
#define IDD_BANK_STATEMENT 357
#define IDD_RANKINGS 362
#define IDD_TOURNAMENT 367
#define IDD_TOURNAMENT_PRIZES 368
#define IDD_TOURNAMENT_POSTAL 369
#define IDD_REGISTER 296
#define IDD_NICKNAME 256
#define IDD_PASSWORD_CHANGE 257
#define IDD_SUPPLEMENT 353
#define IDD_AUTOMATCH 358
#define IDD_GAME_SETTINGS 282
#define IDD_ITEM_BAG 351

// The waiting box's progress bar.
#define IDC_WAIT_PROGRESS 1003

// The login dialog's controls.
#define IDC_LOGIN_PASSWORD 1001
#define IDC_LOGIN_DELETE 1002
#define IDC_LOGIN_REMEMBER 1003
#define IDC_LOGIN_REGISTER 1072
#define IDC_LOGIN_SERVER 1107
#define IDC_LOGIN_ACCOUNT 1146
#define IDC_LOGIN_PICTURE 1271
// Beside them: opens the connection settings.
#define IDC_LOGIN_CONNECTION 1300

// The connection settings dialog's controls.
#define IDC_PROXY_ENABLED 1401
#define IDC_PROXY_TYPE 1402
#define IDC_PROXY_ADDRESS 1403
#define IDC_PROXY_PORT 1404
#define IDC_PROXY_USER 1405
#define IDC_PROXY_PASSWORD 1406
#define IDC_PROXY_TEST 1407
#define IDC_PROXY_TARGET 1408
#define IDC_PROXY_RESULT 1409

// The table password dialog's controls.
#define IDC_TABLE_PASSWORD_PROMPT 1501
#define IDC_TABLE_PASSWORD 1502

// The personal bank's dialog: the balances (full and in the 万 form) and the buttons.
#define IDC_BANK_DEPOSIT 1059
#define IDC_BANK_SILVER 1066
#define IDC_BANK_SILVER_WAN 1273
#define IDC_BANK_DEPOSIT_WAN 1274
#define IDC_BANK_PUT 1060
#define IDC_BANK_PUT_ALL 1286
#define IDC_BANK_TAKE 1061
#define IDC_BANK_TAKE_ALL 1282
#define IDC_BANK_TRANSFER 1265
#define IDC_BANK_PASSWORD 1266
#define IDC_BANK_RECORDS 1272
// The amount-and-password dialog's controls.
#define IDC_AMOUNT_LABEL 1228
#define IDC_AMOUNT_EDIT 1147
#define IDC_AMOUNT_WAN 1275
#define IDC_AMOUNT_PASSWORD_LABEL 1138
#define IDC_AMOUNT_PASSWORD 1146
#define IDC_AMOUNT_TARGET_LABEL 1269
#define IDC_AMOUNT_TARGET 1268
// The registration dialog's controls.
#define IDC_REG_ACCOUNT 1146
#define IDC_REG_NICKNAME 1121
#define IDC_REG_PASSWORD 1001
#define IDC_REG_CONFIRM 1002
#define IDC_REG_GENDER 1107
#define IDC_REG_QUESTION 1259
#define IDC_REG_ANSWER 1192
#define IDC_REG_EMAIL 1193
#define IDC_REG_REALNAME 1290
#define IDC_REG_CITIZEN 1291
#define IDC_REG_STRENGTH 1263
#define IDC_REG_AGREEMENT 1258
#define IDC_REG_AGREE 1243
// The service area's tree view "ServiceView" in the 服务列表 pane.
#define IDC_SERVICE_VIEW 2050
// The nickname change, password change and supplementary-information dialogs' controls.
#define IDC_NICK_CURRENT 1004
#define IDC_NICK_NEW 1005
#define IDC_PWCHANGE_NEW 1050
#define IDC_PWCHANGE_CONFIRM 1051
#define IDC_SUPP_QUESTION 1259
#define IDC_SUPP_ANSWER 1192
#define IDC_SUPP_EMAIL 1193
// The list of the statement and of the rankings.
#define IDC_SERVICE_LIST 1026
// The automatic matching dialog's hidden "开始随机游戏配对" (its rows' ids are 1000 + 10 i + k).
#define IDC_AUTOMATCH_RANDOM 1282

// The game settings dialog's controls: the invitation and chat rules, the seating rules,
// the group of the room's game and its four partner limits (check box and edit).
#define IDC_GSET_INVITE_NONE 1076
#define IDC_GSET_INVITE_FRIENDS 1077
#define IDC_GSET_INVITE_ALL 1078
#define IDC_GSET_CHAT_NONE 1241
#define IDC_GSET_CHAT_FRIENDS 1242
#define IDC_GSET_CHAT_ALL 1243
#define IDC_GSET_SAME_ADDRESS 1079
#define IDC_GSET_RATE_ON 1080
#define IDC_GSET_RATE 1081
#define IDC_GSET_SPEED_ON 1082
#define IDC_GSET_SPEED 1083
#define IDC_GSET_PASSWORD 1085
#define IDC_GSET_AUTO_SIT 1197
#define IDC_GSET_LIMITS 1194
#define IDC_GSET_LOW_SCORE_ON 1003
#define IDC_GSET_LOW_SCORE 1146
#define IDC_GSET_SCORE_GAP_ON 1004
#define IDC_GSET_SCORE_GAP 1195
#define IDC_GSET_LOW_SILVER_ON 1005
#define IDC_GSET_LOW_SILVER 1153
#define IDC_GSET_SILVER_GAP_ON 1006
#define IDC_GSET_SILVER_GAP 1196
// The item bag: its list, "使用" (1), "刷新"; "离开" is IDCANCEL.
#define IDC_BAG_LIST 1026
#define IDC_BAG_USE 1
#define IDC_BAG_REFRESH 1262

// The tournaments: the list (its buttons 奖品和成绩 and 关闭 are IDOK and IDCANCEL), the
// sign-up button, the postal details' edits, the prize page's web view.
#define IDC_TOURNAMENT_LIST 1026
#define IDC_TOURNAMENT_SIGNUP 1282
#define IDC_TOURNAMENT_TELEPHONE 1146
#define IDC_TOURNAMENT_ADDRESS 1289
#define IDC_TOURNAMENT_PAGE 1290

// The chat: the room chat pane's and the private chat window's controls and commands.
#define IDC_CHAT_VIEW 1181
#define IDC_CHAT_NOTICES 1183
#define IDC_CHAT_INPUT 1232
#define IDC_CHAT_EMOTICONS 1249
#define IDC_PRIVATE_INPUT 1146
#define IDC_PRIVATE_SEND 1049
#define IDC_PRIVATE_LINE 1050
#define ID_CHAT_CLEAR 32882
#define ID_CHAT_SPEAKER 32919
#define ID_CHAT_SAVE 32922

// The main tool bar: command number = string number.
#define ID_TOOL_LOGIN 129
#define ID_TOOL_BANK 130
#define ID_TOOL_SETTINGS 131
#define ID_TOOL_HOME 132
#define ID_TOOL_SHOP 133
#define ID_TOOL_TOPUP 134
#define ID_TOOL_ITEMS 135
#define ID_TOOL_TOURNAMENT 139

// The room tool bar: its control, its texts, and its commands, which the room window passes
// on to the main window.
#define IDC_ROOM_TOOLBAR 1283
#define IDS_ROOM_RANKINGS 136
#define IDS_ROOM_AUTOMATCH 137
#define IDS_ROOM_REPLAY 138
#define ID_ROOM_AUTOMATCH 32784
#define ID_ROOM_REPLAY 32785
#define ID_ROOM_RANKINGS 32787

// The player menu's commands (the same numbers as flow::PlayerMenuCommand).
#define ID_PLAYER_CALL 32790
#define ID_PLAYER_INVITE 32791
#define ID_PLAYER_PRIVATE_CHAT 32835
#define ID_PLAYER_WATCH 32836
#define ID_PLAYER_FRIEND 32838
#define ID_PLAYER_UNWELCOME 32839
#define ID_PLAYER_NAME 32841
#define ID_PLAYER_MONEY 32843
#define ID_PLAYER_RESULTS 32849
#define ID_PLAYER_DISCONNECTS 32904
#define ID_PLAYER_JOIN 32907
#define ID_PLAYER_STATE 32916

// The window menu's own commands.
#define ID_CONNECTION_SETTINGS 32800
#define ID_EXPORT_USERLIST 32801

// The framework's commands of the window menu.
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define ID_VIEW_TOOLBAR 0xE800
#define ID_VIEW_STATUS_BAR 0xE801

// Other texts.
#define IDS_READY 0xE001

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
