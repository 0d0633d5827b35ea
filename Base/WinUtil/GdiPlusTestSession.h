// GDI+ started once for a whole test program, as the lobby starts it once for its life.
// At namespace scope: const auto* const kGdiPlus = winutil::StartGdiPlusForTests();
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <gdiplus.h>

namespace winutil {

class GdiPlusTestSession : public ::testing::Environment {
 public:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

inline ::testing::Environment* StartGdiPlusForTests() {
  return ::testing::AddGlobalTestEnvironment(new GdiPlusTestSession);
}

}  // namespace winutil
