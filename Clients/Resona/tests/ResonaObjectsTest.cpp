// Resona's objects from the inside, for what the interfaces do not show: the duplicate
// chain of overlapping plays, the buffer volumes, the buffer format and the list order.
// Runs under wine64 with a null sound device.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Objects.h"
#include "WavImages.h"

namespace {

using namespace resona_test;

class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ResonaObjectsWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowA(wc.lpszClassName, "sound", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    audio_ = new resona::CAudioSys;
    ASSERT_EQ(audio_->Init(window_), 1);
  }
  void TearDown() override {
    audio_->Release();
    DestroyWindow(window_);
  }
  resona::CSound* Sound(const char* name) { return static_cast<resona::CSound*>(audio_->Get(name)); }

  HWND window_ = nullptr;
  resona::CAudioSys* audio_ = nullptr;
};

TEST_F(ObjectsTest, OverlappingPlaysFormAChainOfDuplicates) {
  ASSERT_EQ(audio_->Load("long", 1, Tone(3.0, 440).data()), 1);
  resona::CSound* s = Sound("long");
  EXPECT_EQ(s->ChainLength(), 0);
  audio_->Play("long", 0);
  EXPECT_EQ(s->ChainLength(), 0);
  audio_->Play("long", 0);  // the first still plays: a duplicate
  EXPECT_EQ(s->ChainLength(), 1);
  audio_->Play("long", 0);  // both play: the duplicate makes its own
  EXPECT_EQ(s->ChainLength(), 2);
  EXPECT_TRUE(s->IsPlaying());
  // Stopping the original leaves the duplicates; its next play reuses the original buffer.
  s->Stop();
  audio_->Play("long", 0);
  EXPECT_EQ(s->ChainLength(), 2);
  EXPECT_TRUE(s->IsPlaying());
}

TEST_F(ObjectsTest, VolumeValuesTable) {
  for (const char* n : {"a", "b"}) ASSERT_EQ(audio_->Load(n, 1, Tone(0.3, 440).data()), 1);
  const struct {
    int first, second;
    LONG expected;
  } cases[] = {{100, 50, -1000}, {100, 1, -1980}, {0, 0, -10000}, {50, -7, -10000}, {0, 150, 0}, {0, 100, 0}};
  for (const auto& c : cases) {
    audio_->SetVolume(c.first, c.second);
    for (const char* n : {"a", "b"}) EXPECT_EQ(Sound(n)->BufferVolume(), c.expected) << c.first << "," << c.second;
  }
  audio_->SetVolume(100, 50);
  EXPECT_EQ(audio_->StoredVolume(0), 0);
  EXPECT_EQ(audio_->StoredVolume(1), -1000);
  // A sound loaded later keeps full volume.
  ASSERT_EQ(audio_->Load("late", 1, Tone(0.3, 440).data()), 1);
  EXPECT_EQ(Sound("late")->BufferVolume(), 0);
}

TEST_F(ObjectsTest, UnloadMovesTheLastIntoTheFreedPlace) {
  for (const char* n : {"a", "b", "c", "d"}) ASSERT_EQ(audio_->Load(n, 1, Tone(0.2, 440).data()), 1);
  audio_->Unload("a");
  EXPECT_EQ(audio_->Names(), (std::vector<std::string>{"d", "b", "c"}));
  audio_->Unload("c");  // the last one: simply removed
  EXPECT_EQ(audio_->Names(), (std::vector<std::string>{"d", "b"}));
  audio_->Unload("d");
  EXPECT_EQ(audio_->Names(), (std::vector<std::string>{"b"}));
  ASSERT_NE(audio_->Get("b"), nullptr);
  EXPECT_EQ(audio_->Load("a", 1, Tone(0.2, 440).data()), 1);
  EXPECT_EQ(audio_->Names(), (std::vector<std::string>{"b", "a"}));
  audio_->Term();
  EXPECT_TRUE(audio_->Names().empty());
  EXPECT_EQ(audio_->Load("x", 1, Tone(0.2, 440).data()), 0);  // no longer initialised
}

TEST_F(ObjectsTest, BufferFormats) {
  // Stereo IMA: 16-bit stereo, four bytes per frame, whole blocks x samples x channels x 2.
  ASSERT_EQ(audio_->Load("ima", 1, ImaStereo(3, 11025).data()), 1);
  WAVEFORMATEX f = {};
  DWORD bytes = 0;
  ASSERT_TRUE(Sound("ima")->BufferFormat(&f, &bytes));
  EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.wBitsPerSample, 16);
  EXPECT_EQ(f.nBlockAlign, 4);
  EXPECT_EQ(f.nSamplesPerSec, 11025u);
  EXPECT_EQ(f.nAvgBytesPerSec, 4u * 11025);
  EXPECT_EQ(bytes, 3u * 505 * 2 * 2);
  // PCM keeps its own format.
  ASSERT_EQ(audio_->Load("pcm", 1, Tone(0.5, 440, 22050).data()), 1);
  ASSERT_TRUE(Sound("pcm")->BufferFormat(&f, &bytes));
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  EXPECT_EQ(f.nAvgBytesPerSec, 44100u);
  EXPECT_EQ(bytes, 22050u);  // 11025 samples of 2 bytes
  // A name longer than 127 characters is kept cut, and still found by what was given.
  const std::string longName(200, 'n');
  ASSERT_EQ(audio_->Load(longName.c_str(), 1, Tone(0.1, 440).data()), 1);
  EXPECT_EQ(Sound(longName.c_str())->Name().size(), 127u);
}

TEST_F(ObjectsTest, PrimaryFormatNeedsMoreThanNormalCooperation) {
  // At the normal cooperative level the primary format cannot be set; the answer says so.
  EXPECT_FALSE(audio_->SetPrimaryFormat());
}

}  // namespace
