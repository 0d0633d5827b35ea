// The plain exports of Mavo.dll. Nothing is thrown across them: bad arguments are
// answered by the results the interface documents.
#include <mbctype.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "../core/Dump.h"
#include "../core/Md5.h"
#include "../core/Strings.h"
#include "../core/Token.h"
#include "Objects.h"
#include "ReadableMemory.h"

// The MD5 exports reinterpret the caller's MD5_CTX as Md5Context, so the two must have the same
// size.
static_assert(sizeof(MD5_CTX) == sizeof(mavo::Md5Context), "MD5_CTX layout");
// CopyW2A and CopyA2W treat each wchar_t as one UTF-16 unit, including surrogate pairs.
static_assert(sizeof(wchar_t) == 2, "W functions take UTF-16");

namespace {

// Console mode: set once by the host at start-up.
HANDLE g_input = nullptr;
// SysPrintf and SysError write to g_output through WriteFile, and g_console is true only while
// g_output holds a usable handle.
HANDLE g_output = nullptr;
bool g_console = false;

// Compares exactly length characters of each string, ignoring case under the system default
// locale. It is passed to the token functions as their key comparison.
bool KeyEqualsLocale(const char* a, const char* b, size_t length) {
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, static_cast<int>(length), b,
                        static_cast<int>(length)) == CSTR_EQUAL;
}

// The C run time's multibyte code page, which follows the system's ANSI code page.
UINT MultibyteCodePage() {
  // _getmbcp returns 0 when no multibyte code page is set, and in that case the ANSI code page is
  // used.
  const int cp = _getmbcp();
  return cp > 0 ? static_cast<UINT>(cp) : CP_ACP;
}

// Writes strlen(text) bytes, with no terminator or newline added.
void WriteOut(const char* text) {
  DWORD written;
  WriteFile(g_output, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

template <typename Interface, typename Object>
HRESULT Create(Interface** out) {
  // Object is the concrete class, and the same pair of types must later be given to Destroy for
  // this pointer.
  if (!out) return MAVO_E_BADARG;
  *out = new (std::nothrow) Object;
  return MAVO_OK;
}

template <typename Interface, typename Object>
HRESULT Destroy(Interface** in) {
  if (!in || !*in) return MAVO_E_BADARG;
  // The delete goes through the concrete type. The caller's pointer is then nulled, so a second
  // Delete on it returns MAVO_E_BADARG.
  delete static_cast<Object*>(*in);
  *in = nullptr;
  return MAVO_OK;
}

}  // namespace

// The trim and blank exports pass straight through to the core templates, so the narrow and wide
// forms behave the same way.
MAVO_API char* strtrimA(char* s) { return mavo::TrimBoth(s); }
MAVO_API wchar_t* strtrimW(wchar_t* s) { return mavo::TrimBoth(s); }
MAVO_API char* strrtrimA(char* s) { return mavo::TrimRight(s); }
MAVO_API wchar_t* strrtrimW(wchar_t* s) { return mavo::TrimRight(s); }
MAVO_API char* strltrimA(char* s) { return mavo::TrimLeft(s); }
MAVO_API wchar_t* strltrimW(wchar_t* s) { return mavo::TrimLeft(s); }
MAVO_API bool stremptyA(const char* s) { return mavo::IsBlank(s); }
MAVO_API bool stremptyW(const wchar_t* s) { return mavo::IsBlank(s); }

// Always reports success; count goes in as the capacity of items and comes out as the number of
// items found.
MAVO_API bool StringToArrayA(char* s, char** items, int* count) {
  mavo::SplitList(s, items, count);
  return true;
}

MAVO_API bool StringToArrayW(wchar_t* s, wchar_t** items, int* count) {
  mavo::SplitList(s, items, count);
  return true;
}

// The output is bounded by the destination: at most dstBytes - 1 bytes of whole
// characters and always a terminator.
MAVO_API int CopyW2A(char* dst, const wchar_t* src, int dstBytes) {
  // Returns 0 without writing when any argument is missing or when WritableBytes reports fewer
  // than dstBytes writable bytes at dst.
  if (!dst || !src || dstBytes <= 0 || winutil::WritableBytes(dst, static_cast<size_t>(dstBytes)) < static_cast<size_t>(dstBytes)) return 0;
  const size_t n = std::wcslen(src);
  // This compares a count of UTF-16 units with a count of bytes, so a source with more units than
  // dstBytes returns 0 without writing a terminator.
  if (n > static_cast<size_t>(dstBytes)) return 0;
  const UINT cp = MultibyteCodePage();
  int written = 0;
  for (size_t i = 0; i < n;) {
    // A surrogate pair is converted as one character so that it is never split; a lone surrogate
    // is converted by itself.
    const int units = (IS_HIGH_SURROGATE(src[i]) && i + 1 < n && IS_LOW_SURROGATE(src[i + 1])) ? 2 : 1;
    char bytes[8];
    const int got = WideCharToMultiByte(cp, 0, src + i, units, bytes, sizeof bytes, nullptr, nullptr);
    // Conversion stops at the first character that fails or would leave no room for the
    // terminator. For example, with dstBytes 4 and two 2-byte characters, the first takes 2 bytes
    // and the second would reach 4 bytes, more than the 3 allowed, so 2 is returned.
    if (got <= 0 || written + got > dstBytes - 1) break;
    std::memcpy(dst + written, bytes, static_cast<size_t>(got));
    written += got;
    i += static_cast<size_t>(units);
  }
  dst[written] = '\0';
  return written;
}

// At most dstBytes / 2 - 1 characters of whole source characters and a terminator.
MAVO_API int CopyA2W(wchar_t* dst, const char* src, int dstBytes) {
  if (!dst || !src || dstBytes <= 0 || winutil::WritableBytes(dst, static_cast<size_t>(dstBytes)) < static_cast<size_t>(dstBytes)) return 0;
  const size_t n = std::strlen(src);
  if (n > static_cast<size_t>(dstBytes)) return 0;
  // The capacity is counted in UTF-16 units, so dstBytes 8 allows 4 units, of which at most 3 are
  // text; dstBytes 1 gives 0 and returns without a terminator.
  const int capacity = dstBytes / 2;
  if (capacity == 0) return 0;
  const UINT cp = MultibyteCodePage();
  int written = 0;
  for (size_t i = 0; i < n;) {
    // A lead byte followed by another byte is converted together with it as a pair; a lead byte at
    // the very end is converted alone.
    const int bytes = (IsDBCSLeadByteEx(cp, static_cast<BYTE>(src[i])) && i + 1 < n) ? 2 : 1;
    wchar_t units[2];
    const int got = MultiByteToWideChar(cp, 0, src + i, bytes, units, 2);
    // One source character can yield up to two units, and the loop stops before the terminator's
    // slot would be used.
    if (got <= 0 || written + got > capacity - 1) break;
    for (int k = 0; k < got; ++k) dst[written + k] = units[k];
    written += got;
    i += static_cast<size_t>(bytes);
  }
  dst[written] = L'\0';
  return written;
}

MAVO_API int CopyA2A(char* dst, const char* src, int capacity) { return mavo::CopyBounded(dst, src, capacity); }
MAVO_API int CopyW2W(wchar_t* dst, const wchar_t* src, int capacity) {
  return mavo::CopyBounded(dst, src, capacity);
}

MAVO_API char* IPv4ToString(UINT32 address, char* buffer) {
  if (!buffer) return nullptr;
  wsprintfA(buffer, "%d.%d.%d.%d", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
            address & 0xFF);
  return buffer;
}

// Prints six dotted decimals: the low two bytes of high, then all four bytes of low, each most
// significant first. The upper 16 bits of high are ignored, so high 0x0102 and low 0x03040506 give
// "1.2.3.4.5.6".
MAVO_API char* IPv6ToString(UINT32 low, UINT32 high, char* buffer) {
  if (!buffer) return nullptr;
  wsprintfA(buffer, "%d.%d.%d.%d.%d.%d", (high >> 8) & 0xFF, high & 0xFF, (low >> 24) & 0xFF,
            (low >> 16) & 0xFF, (low >> 8) & 0xFF, low & 0xFF);
  return buffer;
}

// TokenGetKeyValue and TokenGetKeyValueA are identical, and both compare keys under the system
// locale.
MAVO_API bool TokenGetKeyValue(const char* key, const char* token, char* out, int outSize) {
  return mavo::TokenKeyValue(key, token, out, outSize, KeyEqualsLocale);
}

MAVO_API bool TokenGetKeyValueA(const char* key, const char* token, char* out, int outSize) {
  return mavo::TokenKeyValue(key, token, out, outSize, KeyEqualsLocale);
}

MAVO_API bool TokenGetServer(const char* token, char* host, int hostSize, int* port) {
  int32_t value = 0;
  // A null port is passed on as null, which makes TokenServer fail as its tests show, so *port is
  // written only on success.
  if (!mavo::TokenServer(token, host, hostSize, port ? &value : nullptr, KeyEqualsLocale)) return false;
  *port = value;
  return true;
}

// Recording an output handle is how a host asks for console mode.
MAVO_API HANDLE SysSetInOutHandle(HANDLE input, HANDLE output) {
  // The input handle is stored and also returned to the caller unchanged.
  g_input = input;
  g_output = output;
  g_console = output != nullptr && output != INVALID_HANDLE_VALUE;
  return input;
}

MAVO_API void SysPrintf(const char* format, ...) {
  // Outside console mode nothing is printed, and the formatted text is cut to 1023 characters.
  if (!g_console || !format) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteOut(text);
}

MAVO_API void SysError(const char* format, ...) {
  // The 1008-byte text plus "ERROR:" and a newline fits within the 1100-byte line below.
  char text[1008] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  if (g_console) {
    char line[1100];
    std::snprintf(line, sizeof line, "ERROR:%s\n", text);
    WriteOut(line);
    WriteOut("Press any key to exit!");
    // Reads batches of up to 128 input events from the process's standard input until a key event
    // arrives or a read fails.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    INPUT_RECORD records[128];
    DWORD got = 0;
    bool key = false;
    while (!key && ReadConsoleInputA(in, records, 128, &got)) {
      for (DWORD i = 0; i < got; ++i) key = key || records[i].EventType == KEY_EVENT;
    }
  } else {
    MessageBoxA(nullptr, text, "Sys Error", MB_ICONSTOP | MB_SETFOREGROUND);
  }
  // Both paths end the process with exit code 1, so this function never returns.
  std::exit(1);
}

MAVO_API void DumpMemoryToFile(const void* data, unsigned int size) { mavo::DumpMemory(data, size); }

MAVO_API void MD5Init(MD5_CTX* context) {
  if (context) mavo::Md5Init(reinterpret_cast<mavo::Md5Context*>(context));
}

MAVO_API void MD5Update(MD5_CTX* context, const unsigned char* data, unsigned int length) {
  // Null data is passed on only together with zero length.
  if (context && (data || !length)) mavo::Md5Update(reinterpret_cast<mavo::Md5Context*>(context), data, length);
}

MAVO_API void MD5Final(unsigned char digest[16], MD5_CTX* context) {
  if (digest && context) mavo::Md5Final(digest, reinterpret_cast<mavo::Md5Context*>(context));
}

MAVO_API void MD5Transform(UINT32 state[4], const unsigned char block[64]) {
  if (state && block) mavo::Md5Transform(state, block);
}

// Each Create has a matching Delete, which must be called with the pointer that Create returned.
MAVO_API HRESULT CreateTxtLog(ITxtLog** log) { return Create<ITxtLog, mavo::CTxtLog>(log); }
MAVO_API HRESULT DeleteTxtLog(ITxtLog** log) { return Destroy<ITxtLog, mavo::CTxtLog>(log); }
MAVO_API HRESULT CreateMemoryHunk(IMemoryHunk** hunk) { return Create<IMemoryHunk, mavo::CMemoryHunk>(hunk); }
MAVO_API HRESULT DeleteMemoryHunk(IMemoryHunk** hunk) { return Destroy<IMemoryHunk, mavo::CMemoryHunk>(hunk); }
MAVO_API HRESULT CreatePakReader(IPakReader** reader) { return Create<IPakReader, mavo::CPakReader>(reader); }
MAVO_API HRESULT DeletePakReader(IPakReader** reader) { return Destroy<IPakReader, mavo::CPakReader>(reader); }
MAVO_API HRESULT CreateFileSys(IFileSys** fileSys) { return Create<IFileSys, mavo::CFileSys>(fileSys); }
MAVO_API HRESULT DeleteFileSys(IFileSys** fileSys) { return Destroy<IFileSys, mavo::CFileSys>(fileSys); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Made at load, as hosts expect the library's own log to exist before any hunk reports.
  if (reason == DLL_PROCESS_ATTACH) mavo::LibraryLog();
  return TRUE;
}
