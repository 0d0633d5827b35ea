// MavoDraw.dll: GDI drawing helpers for the lobby and the game clients.
//
// Programs bind these functions by their plain names with GetProcAddress (the PFN_ types
// below). Objects are interfaces: tables of operations in a fixed slot order, nothing
// before them. Free an object only through the matching Delete export (or its Release
// slot): the library that made it destroys it. Colours are 0x00BBGGRR. Every operation runs
// on the thread that owns the window and device contexts involved; nothing is locked.
#ifndef MAVODRAW_H
#define MAVODRAW_H

#include <windows.h>

#define MAVODRAW_OK 0
#define MAVODRAW_E_BADARG ((HRESULT)0x80004005L)

#ifdef MAVODRAW_BUILDING_DLL
#define MAVODRAW_API extern "C"
#else
#define MAVODRAW_API extern "C" __declspec(dllimport)
#endif

// A picture's information record, as GetInfo fills it and SetInfo reads it.
struct GDISurfaceInfo {
  INT32 width;
  INT32 height;
  INT32 bitsPerPixel;
  INT32 tag;  // the caller's value, never interpreted
};

// One picture: a bitmap, an optional mask picture (not owned) or a transparent colour.
struct IGDISurface {
  virtual int GetInfo(GDISurfaceInfo* info) = 0;        // 0 for a null record
  virtual int SetInfo(const GDISurfaceInfo* info) = 0;  // stores all four fields
  virtual int GetTag() = 0;
  // By the extension (from the last ".", ignoring case): ".bmp" is LoadBMP(name,
  // fromMemory); ".tga", ".jpg", ".png" and anything else give 0.
  virtual int LoadFile(const char* name, int fromMemory) = 0;
  // Releases the bitmap held, then loads. fromMemory 0: source is a file name, read at
  // the picture's own width and height (0: the file's), as a DIB section when the DIB flag
  // is set. fromMemory non-zero: source is a whole BMP file image (8 or 24 bits, and 4);
  // at most the header's file-size field is read, and never memory past the readable
  // region that holds the image. Returns whether a bitmap is held.
  virtual int LoadBMP(const void* source, int fromMemory) = 0;
  virtual int GetDIBFlag() = 0;
  virtual void SetDIBFlag(int value) = 0;
  virtual IGDISurface* Unload() = 0;  // releases the bitmap; returns the mask it forgets
  virtual void UpdateInfo() = 0;      // width, height and depth from the bitmap
  virtual int SetMask(IGDISurface* mask) = 0;  // 0 unless the mask holds a bitmap
  virtual IGDISurface* GetMask() = 0;
  virtual HBITMAP GetBitmap() = 0;    // owned by the picture
  virtual int LoadFromResource(HMODULE module, const char* name) = 0;
  virtual int HasColorKey() = 0;
  virtual void SetColorKey(COLORREF colour) = 0;  // pixels of this colour are transparent
  virtual COLORREF GetColorKey() = 0;
  virtual void SetMaskFlag(int value) = 0;  // stored modulo 2, sign kept
  virtual int GetMaskFlag() = 0;
  virtual void Release() = 0;  // releases the bitmap and destroys the picture

 protected:
  ~IGDISurface() {}
};

// Off-screen painting of one window. The blits draw into the back buffer at (x, y) from
// the picture's (sx, sy) and return non-zero on success.
struct IGDIRender {
  virtual int Attach(HWND window) = 0;  // back buffer of the client size, blue brush, cleared
  virtual void Detach() = 0;
  virtual int Present(HDC dc) = 0;      // the whole back buffer at the client origin
  virtual HDC GetBackDC() = 0;
  virtual HWND GetWnd() = 0;
  virtual HGDIOBJ Select(HGDIOBJ object) = 0;  // into the back buffer; returns the one replaced
  virtual void Clear() = 0;                    // fills with the selected brush
  virtual int Resize() = 0;                    // new client size, contents lost
  // cx or cy 0: the picture's width and height.
  virtual int Blt(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy, DWORD rop) = 0;
  // Mask OR, then picture AND. With the mask's own mask flag set, both copies take the
  // mask's size and the mask copy starts at (0, 0).
  virtual int BltMaskInverse(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) = 0;
  // Mask AND, then picture OR.
  virtual int BltMask(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) = 0;
  // With a colour key: key pixels leave the back buffer unchanged (XOR, AND, XOR). Without:
  // as BltMask, cx or cy 0 meaning the mask's size.
  virtual int BltTransparent(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) = 0;
  // With a colour key: as BltTransparent. Without: as BltMaskInverse.
  virtual int BltTransparentInverse(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) = 0;
  virtual void Release() = 0;  // destroys the renderer; Detach first

 protected:
  ~IGDIRender() {}
};

// A font from a copy of the description whose height is in tenths of a point; dc null
// means the screen. The caller owns the font.
MAVODRAW_API HFONT CreatePointFontIndirect(const LOGFONTA* logfont, HDC dc);
// Horizontal one-pixel lines from top to bottom - 1; the result carries no meaning.
MAVODRAW_API int DrawXPTileGradientRect(HDC dc, int left, int top, int right, int bottom, COLORREF from,
                                        COLORREF to);
// A bottom-up DIB section: 15 is 5-5-5, 16 is 5-6-5, others as given (black colour table
// up to 8 bits). The caller owns the bitmap.
MAVODRAW_API HBITMAP CreateDibBMP(HDC dc, int width, int height, int bitsPerPixel);
// Sets region (made by the caller) to the mask's rectangle minus its black pixels. 0 when
// an argument is null or the mask has fewer than 8 bits per pixel.
MAVODRAW_API int GetRgnFromMask(HDC dc, HRGN region, IGDISurface* mask);

// *out must be null on entry.
MAVODRAW_API HRESULT CreateGDIRender(IGDIRender** out);
MAVODRAW_API HRESULT DeleteGDIRender(IGDIRender** in);
MAVODRAW_API HRESULT CreateGDISurface(IGDISurface** out);
MAVODRAW_API HRESULT DeleteGDISurface(IGDISurface** in);

typedef HFONT (*PFN_CreatePointFontIndirect)(const LOGFONTA*, HDC);
typedef int (*PFN_DrawXPTileGradientRect)(HDC, int, int, int, int, COLORREF, COLORREF);
typedef HBITMAP (*PFN_CreateDibBMP)(HDC, int, int, int);
typedef int (*PFN_GetRgnFromMask)(HDC, HRGN, IGDISurface*);
typedef HRESULT (*PFN_CreateGDIRender)(IGDIRender**);
typedef HRESULT (*PFN_DeleteGDIRender)(IGDIRender**);
typedef HRESULT (*PFN_CreateGDISurface)(IGDISurface**);
typedef HRESULT (*PFN_DeleteGDISurface)(IGDISurface**);

// For callers that know how many bytes an image in memory holds (an archive entry's
// size): whether the image's own file-size field fits in them. LoadBMP cannot know the
// size of what it is given, so it trusts that field as far as the memory is readable.
inline bool MavoDrawBmpFits(const void* image, unsigned int size) {
  const unsigned char* p = static_cast<const unsigned char*>(image);
  if (!p || size < 6 || p[0] != 'B' || p[1] != 'M') return false;
  const unsigned int declared = p[2] | (p[3] << 8) | (p[4] << 16) | (static_cast<unsigned int>(p[5]) << 24);
  return declared <= size;
}

#endif
