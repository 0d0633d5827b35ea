/* The table plug-in interface as the lobby calls it (docs/tables.md): the entry points a
 * game's plug-in exports, the interface it hands back, the MessageEvent of notification 9
 * and the 152-byte player record. Plain C, no Windows header: the lobby, our sample
 * plug-in and the native tests include it alike. Every call is __cdecl on 32-bit Windows
 * (the only convention on 64-bit) and happens on the lobby's GUI thread. */
#ifndef QORVIX_TABLE_PLUGIN_H
#define QORVIX_TABLE_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QORVIX_PLUGIN_CALL __cdecl
#else
#define QORVIX_PLUGIN_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What the plug-in hands back from mvapp_init: a table of functions it owns, valid until
 * mvapp_clear returns. Entries 0 and 1 must not be null; entry 2 may be (every property
 * then counts as 0). Entry 0's use is the plug-in's own: the lobby never calls it. */
typedef struct TablePluginInterface {
  void* reserved;
  /* code 9: data is a MessageEvent, size its sizeof (20 on 32-bit, 24 on 64-bit).
   * The result is ignored. */
  int32_t(QORVIX_PLUGIN_CALL* notify)(int32_t code, void* data, int32_t size);
  /* "table_width", "table_height": the table's size in pixels. */
  int32_t(QORVIX_PLUGIN_CALL* property)(const char* name);
} TablePluginInterface;

/* Notification 9: a table message the lobby received (11108 with result 0, 11112, 11124).
 * 32-bit: 20 bytes {one 0, code 4, body 8, length 12, spare 16}.
 * 64-bit: 24 bytes {one 0, code 4, body 8 (8 bytes), length 16, spare 20}.
 * body points at the message body (the bytes after the code); it and the event are valid
 * only during the call. spare carries no value (the lobby writes 0). */
typedef struct MessageEvent {
  uint32_t one; /* always 1 */
  uint32_t code;
  const uint8_t* body;
  uint32_t length;
  uint32_t spare;
} MessageEvent;

enum { kTablePluginNotifyMessage = 9 };

/* The player record given to tbm_add_player: 152 bytes, little-endian, zero-filled, texts
 * NUL-terminated inside their fields. Valid only during the call. */
enum {
  kPlayerRecordSize = 152,
  kPlayerAccount = 0,         /* 11 bytes */
  kPlayerNickname = 11,       /* 11 bytes */
  kPlayerMemberFlags = 24,    /* 32-bit */
  kPlayerSex = 28,            /* 8-bit */
  kPlayerMoney = 32,          /* 64-bit signed */
  kPlayerScore = 40,          /* 64-bit signed */
  kPlayerScoreTitle = 48,     /* 21 bytes */
  kPlayerExperience = 72,     /* 32-bit */
  kPlayerWins = 76,           /* 32-bit each: wins, losses, draws, disconnects */
  kPlayerLosses = 80,
  kPlayerDraws = 84,
  kPlayerDisconnects = 88,
  kPlayerValueQ = 92,         /* 32-bit */
  kPlayerTextR = 96,          /* 21 bytes */
  kPlayerLocalId = 117,       /* 21 bytes: text T of the wire record, replaced by the local id "%d" */
  kPlayerTextS = 138,         /* 3 bytes */
  kPlayerClothing = 142,      /* 16-bit each: clothing number, state, table, seat, network speed */
  kPlayerState = 144,
  kPlayerTable = 146,
  kPlayerSeat = 148,
  kPlayerNetworkSpeed = 150
};

/* The entry points, exported by these plain names. */
typedef int32_t(QORVIX_PLUGIN_CALL* MvappInitFunction)(void* block, TablePluginInterface** out);
typedef int32_t(QORVIX_PLUGIN_CALL* MvappClearFunction)(void* style);
typedef int32_t(QORVIX_PLUGIN_CALL* TbmAddPlayerFunction)(const uint8_t* record, int32_t flag);

#ifdef __cplusplus
}
#endif

#endif
