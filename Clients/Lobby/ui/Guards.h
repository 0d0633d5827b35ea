// Scope guards for the handles and objects of the lobby's windows: each frees its one
// kind of object, and none can be copied. `Get` results are borrowed, never freed by the
// caller.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace ui {

// Owns a value and frees it with Free unless it equals Empty.
template <typename T, typename Free, T Empty = T()>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T value) : value_(value) {}
  ~Owned() { Reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, Empty)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      Reset();
      value_ = std::exchange(other.value_, Empty);
    }
    return *this;
  }

  T Get() const { return value_; }
  explicit operator bool() const { return value_ != Empty; }
  void Reset(T value = Empty) {
    if (value_ != Empty) Free()(value_);
    value_ = value;
  }
  T Release() { return std::exchange(value_, Empty); }

 private:
  T value_ = Empty;
};

struct CloseHandleFree {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
struct FreeLibraryFree {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
struct DeleteObjectFree {
  void operator()(HGDIOBJ o) const { DeleteObject(o); }
};
struct DestroyIconFree {
  void operator()(HICON i) const { DestroyIcon(i); }
};
struct DestroyMenuFree {
  void operator()(HMENU m) const { DestroyMenu(m); }
};

using UniqueHandle = Owned<HANDLE, CloseHandleFree>;
using Library = Owned<HMODULE, FreeLibraryFree>;
using Font = Owned<HFONT, DeleteObjectFree>;
using Bitmap = Owned<HBITMAP, DeleteObjectFree>;
using Brush = Owned<HBRUSH, DeleteObjectFree>;
using Icon = Owned<HICON, DestroyIconFree>;
using Menu = Owned<HMENU, DestroyMenuFree>;

// BeginPaint for the span of a WM_PAINT handler.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~PaintScope() { EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC Dc() const { return dc_; }
  const RECT& Dirty() const { return paint_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT paint_ = {};
  HDC dc_ = nullptr;
};

// A memory DC compatible with another, deleted at the end of the scope.
class MemoryDc {
 public:
  explicit MemoryDc(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
};

// An object selected into a DC for the span of the scope.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
  ~Selected() {
    if (old_) SelectObject(dc_, old_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A COM interface pointer: one reference, released at the end.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what is held first.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};

// COM on this thread (apartment threaded) for the span of the scope.
class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (ok_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace ui
