// IAudioSys: the device and the table of named sounds.
#include <new>

#include "../core/Wav.h"
#include "Objects.h"

namespace resona {

namespace {
// One audio system per process: the device that its sounds use.
IDirectSound* g_device = nullptr;
}  // namespace

// Returns the device of the latest successful Init, or null once that system's Term has run.
IDirectSound* Device() { return g_device; }

// A failed Init still leaves the previous device and sounds released, because Term runs first.
int CAudioSys::Init(HWND window) {
  if (!IsWindow(window)) return 0;
  Term();
  IDirectSound* device = nullptr;
  if (FAILED(DirectSoundCreate(nullptr, &device, nullptr)) || !device) return 0;
  if (FAILED(device->SetCooperativeLevel(window, DSSCL_NORMAL))) {
    device->Release();
    return 0;
  }
  device_ = device;
  // CSound::Fill and CSound::Play create buffers from this shared device, so sounds must be loaded
  // after Init.
  g_device = device;
  initialised_ = true;
  return 1;
}

void CAudioSys::Term() {
  // Every sound is released before the device it was created from.
  for (Entry& e : sounds_) e.sound->Release();
  sounds_.clear();
  positions_.clear();
  if (device_) {
    // Another system's Init may have replaced the global, and it is cleared only while it is still
    // this device.
    if (g_device == device_) g_device = nullptr;
    device_->Release();
  }
  device_ = nullptr;
  initialised_ = false;
}

bool CAudioSys::SetPrimaryFormat() {
  if (!device_) return false;
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  if (FAILED(device_->CreateSoundBuffer(&desc, &primary, nullptr)) || !primary) return false;
  WAVEFORMATEX format = {};
  // 16-bit stereo at 44100 Hz: block align 2 × 2 = 4 and 176400 = 44100 × 4 bytes per second.
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 176400;
  const bool ok = SUCCEEDED(primary->SetFormat(&format));
  primary->Release();
  return ok;
}

void CAudioSys::SetVolume(int first, int second) {
  firstVolume_ = VolumeFromPercent(first);
  secondVolume_ = VolumeFromPercent(second);
  // Stream sounds get the first volume and others the second. CSound::IsStream returns false, so
  // every CSound here gets the second.
  for (Entry& e : sounds_) e.sound->SetVolume(e.sound->IsStream() ? firstVolume_ : secondVolume_);
}

CSound* CAudioSys::Find(const char* name) const {
  if (!name) return nullptr;
  const auto it = positions_.find(name);
  return it == positions_.end() ? nullptr : sounds_[it->second].sound;
}

// Returns 0 before Init or for a null name. A name already loaded returns 1 without reloading,
// since names are compared as exact strings.
int CAudioSys::Load(const char* name, int fromMemory, const void* data) {
  if (!name || !initialised_) return 0;
  if (Find(name)) return 1;
  CSound* sound = new (std::nothrow) CSound;
  if (!sound) return 0;
  if (!sound->Load(name, fromMemory, data)) {
    sound->Release();
    return 0;
  }
  // positions_ maps each name to its index in sounds_, and the two must stay in step.
  positions_[name] = sounds_.size();
  sounds_.push_back({name, sound});
  return 1;
}

void CAudioSys::Unload(const char* name) {
  if (!name) return;
  const auto it = positions_.find(name);
  if (it == positions_.end()) return;
  const size_t at = it->second;
  positions_.erase(it);
  sounds_[at].sound->Release();
  // The last sound moves into the freed place.
  if (at + 1 != sounds_.size()) {
    // Moving the last entry into the gap keeps sounds_ dense in O(1) but changes the order Names
    // returns: unloading A from A, B, C leaves C, B.
    sounds_[at] = sounds_.back();
    positions_[sounds_[at].key] = at;
  }
  sounds_.pop_back();
}

void CAudioSys::Play(const char* name, int loop) {
  // Silence blocks only Play, so Stop still reaches playing sounds.
  if (silent_) return;
  if (CSound* s = Find(name)) s->Play(loop);
}

void CAudioSys::Stop(const char* name) {
  if (CSound* s = Find(name)) s->Stop();
}

ISound* CAudioSys::Get(const char* name) { return Find(name); }

std::vector<std::string> CAudioSys::Names() const {
  std::vector<std::string> names;
  for (const Entry& e : sounds_) names.push_back(e.key);
  return names;
}

}  // namespace resona
