// Mavo.dll: the base library shared by the lobby and the game clients.
//
// Programs bind these functions by their plain names with GetProcAddress (the PFN_ types
// below) or link the import library. Objects are handed out as interfaces: tables of
// operations in a fixed slot order, nothing before them. Free an object only through the
// matching Delete export (or its Release slot), never with delete: the library that made
// it destroys it. Narrow text is in the system code page (GBK); W functions take UTF-16.
#ifndef MAVO_H
#define MAVO_H

#include <windows.h>

#define MAVO_OK 0
#define MAVO_E_BADARG ((HRESULT)0x80004005L)

#ifdef MAVO_BUILDING_DLL
#define MAVO_API extern "C"
#else
#define MAVO_API extern "C" __declspec(dllimport)
#endif

// Text log. A new log is closed; every write is dropped until Open succeeds.
struct ITxtLog {
  // Opens path (truncating it, not shared with other openers; else appending) in mode
  // 0 plain text, 1 RTF, other values raw. Returns 1, or 0 when no file could be opened.
  virtual int Open(const char* path, int mode) = 0;
  // Writes the footer of the mode and closes; sets enabled back to true.
  virtual void Close() = 0;
  virtual int GetMode() = 0;
  virtual void Enable(bool enabled) = 0;
  // One stamped line; kind 0..4 picks the colour in RTF mode (4: the SetColor index).
  virtual void Log(const char* text, int kind) = 0;
  // A stamped line from a format; the formatted text is cut to 249 characters.
  virtual void Printf(const char* format, ...) = 0;
  // Rows of 16 bytes as " Data: <chars> hex" stamped lines.
  virtual void DumpData(const void* data, unsigned int length) = 0;
  // The text as it is, when enabled; flushed at once.
  virtual void Write(const char* text) = 0;
  // The formatted text as it is, enabled or not; flushed at once.
  virtual void WriteFormat(const char* format, ...) = 0;
  virtual void SetColor(int color) = 0;

 protected:
  ~ITxtLog() {}
};

// Two-ended block allocator over one committed block of virtual memory.
struct IMemoryHunk {
  virtual int Init(int size) = 0;          // commits max(size, 4 MiB); 0 if already initialised
  virtual void Shutdown() = 0;             // gives the memory back
  virtual int FreeSpace() = 0;
  virtual int TotalSize() = 0;
  virtual int LowUsed() = 0;
  virtual int HighUsed() = 0;
  virtual void* Alloc(int size, int fromHigh) = 0;
  virtual void* AllocByName(int size, int fromHigh, const char* name) = 0;
  virtual void* AllocNameFromHigh(int size, const char* name) = 0;
  virtual void ClearAll() = 0;
  virtual void DumpToFile() = 0;
  virtual int GetLowMark() = 0;
  virtual void FreeToLowMark(int mark) = 0;
  virtual int GetHighMark() = 0;
  virtual void FreeToHighMark(int mark) = 0;
  virtual void CheckLow() = 0;
  virtual void Reserved(int value) = 0;
  virtual void Release() = 0;              // destroys the object, not the memory: Shutdown first

 protected:
  ~IMemoryHunk() {}
};

// Reader of one resource archive (.pak). Entries are pointers into the read-only mapping,
// valid while the archive stays open.
struct IPakReader {
  virtual int Open(const char* path) = 0;
  virtual int Close() = 0;                 // 0 while entries are held
  virtual void GetName(char* buffer, int size) = 0;
  virtual const void* GetFile(const char* name) = 0;     // holds the entry; pair with ReleaseFile
  virtual bool ReleaseFile(const char* name) = 0;
  virtual const void* GetFileAt(const char* name, unsigned int position) = 0;
  virtual unsigned int GetFileSize(const char* name) = 0;
  virtual void Release() = 0;

 protected:
  ~IPakReader() {}
};

// Several archives searched in the order they were added.
struct IFileSys {
  virtual int AddPak(const char* path) = 0;
  virtual int ClosePak(const char* name) = 0;
  virtual const void* GetFile(const char* name) = 0;
  virtual void ReleaseFile(const char* name) = 0;
  virtual HBITMAP LoadBitmap(int reserved, const char* fileName) = 0;  // caller owns the bitmap
  virtual void RemoveAll() = 0;
  virtual unsigned int GetFileSize(const char* name) = 0;
  virtual void Release() = 0;

 protected:
  ~IFileSys() {}
};

// MD5 context: state, bit count (low word first), pending input.
typedef struct {
  UINT32 state[4];
  UINT32 count[2];
  unsigned char buffer[64];
} MD5_CTX;

MAVO_API char* strtrimA(char* s);
MAVO_API wchar_t* strtrimW(wchar_t* s);
MAVO_API char* strrtrimA(char* s);
MAVO_API wchar_t* strrtrimW(wchar_t* s);
MAVO_API char* strltrimA(char* s);
MAVO_API wchar_t* strltrimW(wchar_t* s);
MAVO_API bool stremptyA(const char* s);
MAVO_API bool stremptyW(const wchar_t* s);
MAVO_API bool StringToArrayA(char* s, char** items, int* count);
MAVO_API bool StringToArrayW(wchar_t* s, wchar_t** items, int* count);

MAVO_API int CopyW2A(char* dst, const wchar_t* src, int dstBytes);
MAVO_API int CopyA2W(wchar_t* dst, const char* src, int dstBytes);
MAVO_API int CopyA2A(char* dst, const char* src, int capacity);
MAVO_API int CopyW2W(wchar_t* dst, const wchar_t* src, int capacity);

MAVO_API char* IPv4ToString(UINT32 address, char* buffer);
MAVO_API char* IPv6ToString(UINT32 low, UINT32 high, char* buffer);

MAVO_API bool TokenGetKeyValue(const char* key, const char* token, char* out, int outSize);
MAVO_API bool TokenGetKeyValueA(const char* key, const char* token, char* out, int outSize);
MAVO_API bool TokenGetServer(const char* token, char* host, int hostSize, int* port);

MAVO_API HANDLE SysSetInOutHandle(HANDLE input, HANDLE output);
MAVO_API void SysPrintf(const char* format, ...);
MAVO_API void SysError(const char* format, ...);
MAVO_API void DumpMemoryToFile(const void* data, unsigned int size);

MAVO_API void MD5Init(MD5_CTX* context);
MAVO_API void MD5Update(MD5_CTX* context, const unsigned char* data, unsigned int length);
MAVO_API void MD5Final(unsigned char digest[16], MD5_CTX* context);
MAVO_API void MD5Transform(UINT32 state[4], const unsigned char block[64]);

MAVO_API HRESULT CreateTxtLog(ITxtLog** log);
MAVO_API HRESULT DeleteTxtLog(ITxtLog** log);
MAVO_API HRESULT CreateMemoryHunk(IMemoryHunk** hunk);
MAVO_API HRESULT DeleteMemoryHunk(IMemoryHunk** hunk);
MAVO_API HRESULT CreatePakReader(IPakReader** reader);
MAVO_API HRESULT DeletePakReader(IPakReader** reader);
MAVO_API HRESULT CreateFileSys(IFileSys** fileSys);
MAVO_API HRESULT DeleteFileSys(IFileSys** fileSys);

// Types for binding by name.
typedef HRESULT (*PFN_CreateTxtLog)(ITxtLog**);
typedef HRESULT (*PFN_DeleteTxtLog)(ITxtLog**);
typedef HRESULT (*PFN_CreateMemoryHunk)(IMemoryHunk**);
typedef HRESULT (*PFN_DeleteMemoryHunk)(IMemoryHunk**);
typedef HRESULT (*PFN_CreatePakReader)(IPakReader**);
typedef HRESULT (*PFN_DeletePakReader)(IPakReader**);
typedef HRESULT (*PFN_CreateFileSys)(IFileSys**);
typedef HRESULT (*PFN_DeleteFileSys)(IFileSys**);

#endif
