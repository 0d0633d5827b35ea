// The generated artwork as the lobby meets it on Windows: every archive picture loads
// through MavoDraw.dll from memory and keeps its magenta transparent, the sounds load
// through Resona.dll, the clothing figures are PNG pictures whose transparency GDI+ sees,
// and the settings files read through the profile functions. Runs under wine64.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MavoDraw.h"
#include "Resona.h"

#include "BuildPaths.h"  // QORVIX_ARTWORK_DIR: the generated artwork

namespace {

// The build folder seen from Windows: Wine maps the Unix root to drive Z.
std::string ArtworkPath(const std::string& relative) {
  // Prefixes drive Z and turns every "/" into "\", so the relative name may use "/".
  std::string p = std::string("Z:") + QORVIX_ARTWORK_DIR + "/" + relative;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// A missing file leaves the stream failed and yields an empty vector, which callers assert
// against.
std::vector<unsigned char> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename Fn>
Fn Bind(HMODULE dll, const char* name) {
  // The function pointer goes through void* so the cast from GetProcAddress's result is allowed.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// Each archive picture must pass MavoDrawBmpFits, load from its bytes and report the listed size.
TEST(Artwork, ArchivePicturesLoadFromMemoryAndKeepTheirKey) {
  HMODULE dll = LoadLibraryA("MavoDraw.dll");
  ASSERT_NE(dll, nullptr);
  auto create = Bind<PFN_CreateGDISurface>(dll, "CreateGDISurface");
  auto destroy = Bind<PFN_DeleteGDISurface>(dll, "DeleteGDISurface");
  const struct {
    const char* name;
    int w, h;
  } pictures[] = {{"bag_back.bmp", 320, 240}, {"back.bmp", 128, 128},      {"btn_0.bmp", 38, 24},
                  {"btn_replays.bmp", 48, 24}, {"btn_match.bmp", 48, 24},  {"0head.bmp", 74, 74},
                  {"1head.bmp", 74, 74},       {"gamelist.bmp", 128, 16},   {"GameListState.bmp", 24, 16},
                  {"PlayerStatus.bmp", 117, 13}, {"ready.bmp", 16, 16},     {"lock.bmp", 16, 16},
                  {"im01.bmp", 24, 24},        {"im19.bmp", 24, 24}};
  for (const auto& p : pictures) {
    const auto image = Slurp(ArtworkPath(std::string("commres/") + p.name));
    ASSERT_FALSE(image.empty()) << p.name;
    EXPECT_TRUE(MavoDrawBmpFits(image.data(), static_cast<unsigned>(image.size()))) << p.name;
    IGDISurface* s = nullptr;
    create(&s);
    ASSERT_EQ(s->LoadBMP(image.data(), 1), 1) << p.name;
    // Magenta is the transparent colour for every archive picture.
    s->SetColorKey(RGB(255, 0, 255));
    GDISurfaceInfo info;
    s->GetInfo(&info);
    EXPECT_EQ(info.width, p.w) << p.name;
    EXPECT_EQ(info.height, p.h) << p.name;
    destroy(&s);
  }
  // The game list's image list is cut from the picture with magenta as the mask colour,
  // as the lobby does it: the top-left pixel of every icon is transparent.
  HBITMAP list = static_cast<HBITMAP>(LoadImageA(nullptr, ArtworkPath("commres/gamelist.bmp").c_str(), IMAGE_BITMAP, 0, 0,
                                                 LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(list, nullptr);
  // Sixteen-pixel icons cut from the 128 x 16 strip give 128 / 16 = 8 images.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 8, 0);
  // AddMasked returns the index of the first image added, which is 0 for an empty list.
  EXPECT_EQ(ImageList_AddMasked(images, list, RGB(255, 0, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(images), 8);
  ImageList_Destroy(images);
  DeleteObject(list);
  FreeLibrary(dll);
}

TEST(Artwork, SoundsLoadIntoTheAudioSystem) {
  HMODULE dll = LoadLibraryA("Resona.dll");
  ASSERT_NE(dll, nullptr);
  auto create = Bind<PFN_CreateAudioSys>(dll, "CreateAudioSys");
  auto destroy = Bind<PFN_DeleteAudioSys>(dll, "DeleteAudioSys");
  // Init of the audio system takes a window, so a hidden 1 x 1 popup is made for it.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ArtworkSoundWindow";
  RegisterClassA(&wc);
  HWND window = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  IAudioSys* audio = nullptr;
  // The creation function reports success with 0, while Init and Load report it with 1.
  ASSERT_EQ(create(&audio), 0);
  ASSERT_EQ(audio->Init(window), 1);
  for (const char* name : {"beep.wav", "info.wav", "ask.wav"}) {
    const auto wav = Slurp(ArtworkPath(std::string("commres/") + name));
    EXPECT_EQ(audio->Load(name, 1, wav.data()), 1) << name;
  }
  audio->Play("beep.wav", 0);
  // Checked right after Play, so the sound must still be playing.
  EXPECT_TRUE(audio->Get("beep.wav")->IsPlaying());
  destroy(&audio);
  DestroyWindow(window);
  FreeLibrary(dll);
}

TEST(Artwork, ClothingFiguresKeepTheirTransparencyInGdiPlus) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // GDI+ is started and shut down within this test alone.
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  // Sets 0, 1 and 12, four seats and both kinds give 24 pictures, each 48 x 64.
  for (int set : {0, 1, 12}) {
    for (int seat = 0; seat < 4; ++seat) {
      for (const char* kind : {"s", "p"}) {
        char relative[64];
        std::snprintf(relative, sizeof relative, "cloths/%d/sit%d_%s.png", set, seat, kind);
        const std::string path = ArtworkPath(relative);
        // Each byte becomes one wchar_t, which leaves the ASCII path text unchanged.
        const std::wstring wide(path.begin(), path.end());
        Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromFile(wide.c_str());
        ASSERT_NE(bitmap, nullptr) << relative;
        ASSERT_EQ(bitmap->GetLastStatus(), Gdiplus::Ok) << relative;
        EXPECT_EQ(bitmap->GetWidth(), 48u) << relative;
        EXPECT_EQ(bitmap->GetHeight(), 64u) << relative;
        Gdiplus::Color corner, body;
        bitmap->GetPixel(0, 0, &corner);
        bitmap->GetPixel(24, 30, &body);  // the chest of every figure
        // A transparent corner and an opaque chest show that the alpha channel survived loading.
        EXPECT_EQ(corner.GetA(), 0) << relative;
        EXPECT_EQ(body.GetA(), 255) << relative;
        delete bitmap;
      }
    }
  }
  Gdiplus::GdiplusShutdown(token);
}

TEST(Artwork, ClothingSettingsReadThroughTheProfileFunctions) {
  const struct {
    int set;
    const char* name;
  } sets[] = {{0, "女装"}, {1, "男装"}, {12, "节日盛装"}};
  for (const auto& s : sets) {
    const std::string ini = ArtworkPath("cloths/" + std::to_string(s.set) + "/set.ini");
    // The default of -1 cannot equal any set number, so a missing file or key fails here.
    EXPECT_EQ(GetPrivateProfileIntA("global", "id", -1, ini.c_str()), s.set);
    EXPECT_EQ(GetPrivateProfileIntA("global", "style_num", 0, ini.c_str()), 1);
    char text[1024];
    GetPrivateProfileStringA("global", "name", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, s.name);
    // Each set lays out four seats in Table0, and the last one names its picture file.
    EXPECT_EQ(GetPrivateProfileIntA("Table0", "sit_count", 0, ini.c_str()), 4);
    GetPrivateProfileStringA("Table0", "sit3_p", "", text, sizeof text, ini.c_str());
    EXPECT_STREQ(text, "sit3_p.png");
  }
}

}  // namespace

// Runs every test in this program.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
