// The objects behind Resona's interfaces, on DirectSound.
#pragma once

#include <dsound.h>

#include <map>
#include <string>
#include <vector>

#include "Resona.h"

namespace resona {

// The device of the process's audio system, which every sound uses (null when none).
IDirectSound* Device();

class CSound final : public ISound {
 public:
  CSound() = default;
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;
  ~CSound() { Free(); }

  int Load(const char* name, int fromMemory, const void* data) override;
  void Play(int loop) override;
  void Stop() override;
  bool IsPlaying() override;
  void SetVolume(LONG value) override;
  void Reserved(int) override {}
  bool IsStream() override { return false; }
  void Release() override { delete this; }

  // For tests of this library: the length of the duplicate chain behind this sound, and
  // the buffer's volume (1 when there is no buffer).
  int ChainLength() const;
  LONG BufferVolume() const;
  bool BufferFormat(WAVEFORMATEX* format, DWORD* bytes) const;
  const std::string& Name() const { return name_; }

 private:
  void Free();
  bool Fill(const uint8_t* image, size_t size);

  IDirectSoundBuffer* buffer_ = nullptr;
  std::string name_;
  CSound* duplicate_ = nullptr;
};

class CAudioSys final : public IAudioSys {
 public:
  CAudioSys() = default;
  CAudioSys(const CAudioSys&) = delete;
  CAudioSys& operator=(const CAudioSys&) = delete;
  ~CAudioSys() { Term(); }

  int Init(HWND window) override;
  void Term() override;
  bool SetPrimaryFormat() override;
  void SetVolume(int first, int second) override;
  int Load(const char* name, int fromMemory, const void* data) override;
  void Unload(const char* name) override;
  void Play(const char* name, int loop) override;
  void Stop(const char* name) override;
  ISound* Get(const char* name) override;
  void SetSilent(int silent) override { silent_ = silent != 0; }
  void Release() override { delete this; }

  // For tests: the names in list order.
  std::vector<std::string> Names() const;
  int StoredVolume(int which) const { return which == 0 ? firstVolume_ : secondVolume_; }

 private:
  CSound* Find(const char* name) const;

  struct Entry {
    std::string key;  // the name it was loaded under
    CSound* sound;
  };
  bool initialised_ = false;
  bool silent_ = false;
  IDirectSound* device_ = nullptr;
  int firstVolume_ = 0, secondVolume_ = 0;
  std::vector<Entry> sounds_;
  std::map<std::string, size_t> positions_;
};

}  // namespace resona
