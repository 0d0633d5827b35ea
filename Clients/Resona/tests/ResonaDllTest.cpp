// Resona.dll as the lobby uses it: bound by name, the audio system and its sounds called
// through their slot tables. Runs under wine64 with a null sound device.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Resona.h"
#include "WavImages.h"

namespace {

using namespace resona_test;

// These are set once in main before any test runs. A missing export leaves them null, which the
// Exports test reports.
HMODULE g_dll = nullptr;
PFN_CreateAudioSys g_create = nullptr;
PFN_DeleteAudioSys g_delete = nullptr;

// Reads the first pointer of an interface object as its slot table, since Resona.h places nothing
// before the table. Calling a slot as a free function with the object first relies on x64 Windows
// using one calling convention for both.
void** Slots(void* object) { return *static_cast<void***>(object); }

// Registering the class again in later tests fails harmlessly, because the class stays registered.
// The hidden window is the owner that Init requires.
HWND MakeWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ResonaTestWindow";
  RegisterClassA(&wc);
  return CreateWindowA("ResonaTestWindow", "sound", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}

// Each test gets a fresh audio system initialised on its own window. TearDown checks that
// DeleteAudioSys nulls the pointer.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = MakeWindow();
    ASSERT_EQ(g_create(&audio_), 0);
    ASSERT_NE(audio_, nullptr);
    ASSERT_EQ(audio_->Init(window_), 1) << "DirectSound needs the null ALSA device of the wine session";
  }
  void TearDown() override {
    EXPECT_EQ(g_delete(&audio_), 0);
    EXPECT_EQ(audio_, nullptr);
    DestroyWindow(window_);
  }
  HWND window_ = nullptr;
  IAudioSys* audio_ = nullptr;
};

TEST(Exports, CreateAndDeleteRules) {
  ASSERT_NE(g_create, nullptr);
  ASSERT_NE(g_delete, nullptr);
  EXPECT_EQ(g_create(nullptr), 1);
  EXPECT_EQ(g_delete(nullptr), 1);
  IAudioSys* none = nullptr;
  EXPECT_EQ(g_delete(&none), 0);
  IAudioSys* audio = nullptr;
  EXPECT_EQ(g_create(&audio), 0);
  ASSERT_NE(audio, nullptr);
  // Uninitialised: nothing loads, and Init wants a window.
  EXPECT_EQ(audio->Load("x", 1, Tone(0.1, 440).data()), 0);
  EXPECT_EQ(audio->Init(nullptr), 0);
  // An invented handle that names no window must be refused just like a null one.
  EXPECT_EQ(audio->Init(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4321))), 0);
  EXPECT_EQ(g_delete(&audio), 0);
  EXPECT_EQ(audio, nullptr);
}

TEST_F(AudioTest, LoadFromMemoryAndFile) {
  const auto tone = Tone(0.2, 440);
  EXPECT_EQ(audio_->Load("beep.wav", 1, tone.data()), 1);
  ISound* beep = audio_->Get("beep.wav");
  ASSERT_NE(beep, nullptr);
  EXPECT_FALSE(beep->IsStream());
  // The same name again keeps the first sound, even with other data.
  const auto other = Tone(0.5, 880);
  EXPECT_EQ(audio_->Load("beep.wav", 1, other.data()), 1);
  EXPECT_EQ(audio_->Get("beep.wav"), beep);
  EXPECT_EQ(audio_->Get("BEEP.WAV"), nullptr);  // names are exact
  EXPECT_EQ(audio_->Load(nullptr, 1, tone.data()), 0);

  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  // The process id keeps the file names of concurrent test runs apart.
  const std::string path = std::string(dir) + "resona-test-" + std::to_string(GetCurrentProcessId()) + ".wav";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
  }
  EXPECT_EQ(audio_->Load(path.c_str(), 0, nullptr), 1);
  EXPECT_NE(audio_->Get(path.c_str()), nullptr);
  // fromMemory with no data reads the name as a file.
  EXPECT_EQ(audio_->Load("missing-file.wav", 1, nullptr), 0);
  DeleteFileA(path.c_str());
  EXPECT_EQ(audio_->Get("missing-file.wav"), nullptr);
}

TEST_F(AudioTest, AdpcmKindsAndTheCoefficientRule) {
  EXPECT_EQ(audio_->Load("ima", 1, ImaStereo(3).data()), 1);
  EXPECT_EQ(audio_->Load("ms", 1, MsMono(7).data()), 1);
  // MsMono(6) declares six coefficients, which the reader refuses, so the load fails.
  EXPECT_EQ(audio_->Load("ms6", 1, MsMono(6).data()), 0);
  EXPECT_EQ(audio_->Get("ms6"), nullptr);  // a failed load leaves no trace
  std::vector<uint8_t> notWave = Tone(0.1, 440);
  // Byte 8 starts the "WAVE" identifier, so the image is no longer a WAVE.
  notWave[8] = 'X';
  EXPECT_EQ(audio_->Load("bad", 1, notWave.data()), 0);
}

TEST_F(AudioTest, UnloadOfTheFirstOfThreeKeepsTheOthersPlaying) {
  const auto tone = Tone(1.0, 440);
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(audio_->Load(n, 1, tone.data()), 1) << n;
  // Slots are counted from zero in IAudioSys declaration order, which checks the table layout that
  // a program binding by slot relies on.
  void** slots = Slots(audio_);
  // Unload (5), Play (6), Get (8) by slot number.
  reinterpret_cast<void (*)(IAudioSys*, const char*)>(slots[5])(audio_, "a");
  EXPECT_EQ(audio_->Get("a"), nullptr);
  for (const char* n : {"b", "c"}) {
    reinterpret_cast<void (*)(IAudioSys*, const char*, int)>(slots[6])(audio_, n, 0);
    ISound* s = reinterpret_cast<ISound* (*)(IAudioSys*, const char*)>(slots[8])(audio_, n);
    ASSERT_NE(s, nullptr) << n;
    EXPECT_TRUE(s->IsPlaying()) << n;
    audio_->Stop(n);
    EXPECT_FALSE(s->IsPlaying()) << n;
  }
  // Unloading "a" moved the last sound into its place, and the loop above showed that both
  // survivors still play.
  audio_->Unload("a");        // unknown now: nothing happens
  audio_->Play("nothing", 0);
  audio_->Stop("nothing");
}

TEST_F(AudioTest, SilentFlagStopsPlay) {
  ASSERT_EQ(audio_->Load("t", 1, Tone(1.0, 440).data()), 1);
  // While silent, Play starts nothing; clearing the flag lets a looping play start.
  audio_->SetSilent(1);
  audio_->Play("t", 0);
  EXPECT_FALSE(audio_->Get("t")->IsPlaying());
  audio_->SetSilent(0);
  audio_->Play("t", 1);
  EXPECT_TRUE(audio_->Get("t")->IsPlaying());
}

TEST_F(AudioTest, SoundSlots) {
  ASSERT_EQ(audio_->Load("t", 1, Tone(1.0, 440).data()), 1);
  ISound* s = audio_->Get("t");
  void** slots = Slots(s);
  // ISound slots follow its declaration order, from Load at 0 to Release at 7.
  reinterpret_cast<void (*)(ISound*, int)>(slots[1])(s, 0);                       // Play
  EXPECT_TRUE(reinterpret_cast<bool (*)(ISound*)>(slots[3])(s));                  // IsPlaying
  reinterpret_cast<void (*)(ISound*, LONG)>(slots[4])(s, -500);                   // SetVolume
  reinterpret_cast<void (*)(ISound*, int)>(slots[5])(s, 3);                       // Reserved
  EXPECT_FALSE(reinterpret_cast<bool (*)(ISound*)>(slots[6])(s));                 // IsStream
  reinterpret_cast<void (*)(ISound*)>(slots[2])(s);                               // Stop
  EXPECT_FALSE(s->IsPlaying());
  // Load (0) on the sound itself replaces its buffer.
  EXPECT_EQ(reinterpret_cast<int (*)(ISound*, const char*, int, const void*)>(slots[0])(s, "t", 1,
                                                                                       Tone(0.3, 660).data()),
            1);
}

}  // namespace

int main(int argc, char** argv) {
  // The DLL is found through the normal search path. If it is missing, the run exits with 1 before
  // any test starts.
  g_dll = LoadLibraryA("Resona.dll");
  if (!g_dll) {
    std::fprintf(stderr, "cannot load Resona.dll (error %lu)\n", GetLastError());
    return 1;
  }
  g_create = reinterpret_cast<PFN_CreateAudioSys>(reinterpret_cast<void*>(GetProcAddress(g_dll, "CreateAudioSys")));
  g_delete = reinterpret_cast<PFN_DeleteAudioSys>(reinterpret_cast<void*>(GetProcAddress(g_dll, "DeleteAudioSys")));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
