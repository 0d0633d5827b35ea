// xq.dll: a sample table plug-in for the demo game "xq" (docs/tables.md). It draws
// nothing; it answers the lobby's questions and appends every call it receives to
// "<its name>-plugin.log" beside itself ("xq-plugin.log"), one line a call, so that a
// test can check what the lobby passed byte for byte:
//   init block=<the block's first 32 bits, which it then counts up>
//   property <name>=<answer>
//   notify code=<c> size=<s> one=<1> message=<code> length=<n> spare=<hex> body=<hex>
//   player flag=<f> record=<the 152 bytes in hex>
//   clear style=<0 or 1: whether a style was given>
// An optional "<its name>-plugin.ini" beside it changes the answers, for tests:
//   [plugin] width=220 height=180 (the table size), broken=1 (entry 1 of the interface
//   is null), nointerface=1 (mvapp_init hands back nothing).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TablePlugin.h"

namespace {

// Our own file's path without ".dll", plus `suffix`.
std::wstring Beside(const wchar_t* suffix) {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&Beside), &self);
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring p(path, n < MAX_PATH ? n : 0);
  const size_t dot = p.find_last_of(L'.');
  if (dot != std::wstring::npos && dot > p.find_last_of(L"\\/")) p.erase(dot);
  return p + suffix;
}

void Log(const std::string& line) {
  FILE* f = _wfopen(Beside(L"-plugin.log").c_str(), L"ab");
  if (!f) return;
  std::fputs((line + "\n").c_str(), f);
  std::fclose(f);
}

int Setting(const wchar_t* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntW(L"plugin", key, fallback, Beside(L"-plugin.ini").c_str()));
}

std::string Hex(const uint8_t* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

int32_t QORVIX_PLUGIN_CALL Notify(int32_t code, void* data, int32_t size) {
  std::string line = "notify code=" + std::to_string(code) + " size=" + std::to_string(size);
  if (code == kTablePluginNotifyMessage && data && size >= static_cast<int32_t>(sizeof(MessageEvent))) {
    const auto* event = static_cast<const MessageEvent*>(data);
    line += " one=" + std::to_string(event->one) + " message=" + std::to_string(event->code) +
            " length=" + std::to_string(event->length) +
            " spare=" + Hex(reinterpret_cast<const uint8_t*>(&event->spare), sizeof event->spare) +
            " body=" + (event->body ? Hex(event->body, event->length) : std::string("null"));
  }
  Log(line);
  return 0;
}

int32_t QORVIX_PLUGIN_CALL Property(const char* name) {
  int32_t answer = 0;
  if (std::strcmp(name, "table_width") == 0) answer = Setting(L"width", 220);
  if (std::strcmp(name, "table_height") == 0) answer = Setting(L"height", 180);
  Log(std::string("property ") + name + "=" + std::to_string(answer));
  return answer;
}

// Entry 0: ours alone; the lobby only checks that it is there.
int32_t QORVIX_PLUGIN_CALL Reserved() { return 0; }

TablePluginInterface g_interface = {reinterpret_cast<void*>(&Reserved), &Notify, &Property};

}  // namespace

extern "C" {

int32_t QORVIX_PLUGIN_CALL mvapp_init(void* block, TablePluginInterface** out) {
  uint32_t count = 0;
  std::memcpy(&count, block, sizeof count);
  Log("init block=" + std::to_string(count));
  ++count;
  std::memcpy(block, &count, sizeof count);
  if (Setting(L"nointerface", 0)) return 0;
  g_interface.notify = Setting(L"broken", 0) ? nullptr : &Notify;
  *out = &g_interface;
  return 0;
}

int32_t QORVIX_PLUGIN_CALL mvapp_clear(void* style) {
  Log(std::string("clear style=") + (style ? "1" : "0"));
  return 0;
}

int32_t QORVIX_PLUGIN_CALL tbm_add_player(const uint8_t* record, int32_t flag) {
  Log("player flag=" + std::to_string(flag) + " record=" + Hex(record, kPlayerRecordSize));
  return 0;
}

}  // extern "C"
