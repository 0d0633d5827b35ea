// ISound: one static DirectSound buffer and its chain of duplicates.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "../core/Wav.h"
#include "Objects.h"
#include "ReadableMemory.h"

namespace resona {

namespace {

// Stored names are cut to this many characters.
constexpr size_t kMaxNameLength = 127;
// A WAV file larger than this cannot be a short effect sound (the PCM cap and some).
constexpr long kMaxFileBytes = 2 * static_cast<long>(kMaxPcmBytes);

// Finds the size by seeking to the end and refuses files over kMaxFileBytes. An empty file
// succeeds with an empty vector and no fread.
bool ReadFile(const char* name, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    ok = size == 0 || std::fread(out->data(), 1, out->size(), f) == out->size();
  }
  std::fclose(f);
  return ok;
}

}  // namespace

// Releasing the duplicate deletes it, and its destructor runs Free, so the whole chain is released
// down to its end.
void CSound::Free() {
  if (duplicate_) duplicate_->Release();
  duplicate_ = nullptr;
  if (buffer_) buffer_->Release();
  buffer_ = nullptr;
}

// Parses and decodes the image into PCM of exactly PcmBytes() and creates a static,
// volume-controlled buffer of that size from the shared device. The PCM is then copied in under a
// lock. When a later step fails, buffer_ may already be set, and Load's Free releases it.
bool CSound::Fill(const uint8_t* image, size_t size) {
  IDirectSound* device = Device();
  WavSound wav;
  if (!device || ReadWav(image, size, &wav) != WavStatus::kOk) return false;
  const size_t bytes = wav.PcmBytes();
  std::vector<uint8_t> pcm(bytes);
  if (DecodeWav(wav, pcm.data(), pcm.size()) != WavStatus::kOk) return false;

  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = wav.PcmChannels();
  format.nSamplesPerSec = wav.PcmSampleRate();
  format.wBitsPerSample = wav.PcmBitsPerSample();
  format.nBlockAlign = wav.PcmBlockAlign();
  format.nAvgBytesPerSec = wav.PcmBytesPerSecond();
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
  desc.dwBufferBytes = static_cast<DWORD>(bytes);
  desc.lpwfxFormat = &format;
  if (FAILED(device->CreateSoundBuffer(&desc, &buffer_, nullptr)) || !buffer_) return false;

  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0, secondBytes = 0;
  // A whole-buffer lock can return the memory in two regions. Each copy is clamped to the PCM
  // bytes still left.
  if (FAILED(buffer_->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER))) return false;
  const size_t a = firstBytes < bytes ? firstBytes : bytes;
  std::memcpy(first, pcm.data(), a);
  if (second && a < bytes) {
    const size_t b = secondBytes < bytes - a ? secondBytes : bytes - a;
    std::memcpy(second, pcm.data() + a, b);
  }
  buffer_->Unlock(first, firstBytes, second, secondBytes);
  return true;
}

int CSound::Load(const char* name, int fromMemory, const void* data) {
  // Freeing first makes a reload replace the old buffer and duplicate chain.
  Free();
  bool ok;
  if (fromMemory && data) {
    // The caller gives no size: the RIFF size field bounds what is read, and the memory
    // map bounds that.
    const size_t head = winutil::ReadableBytes(data, 8);
    const uint64_t declared = WavDeclaredSize(static_cast<const uint8_t*>(data), head);
    // The declared size is capped at SIZE_MAX and then cut to the bytes the memory map says are
    // readable from data.
    const size_t size = winutil::ReadableBytes(data, declared > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(declared));
    ok = Fill(static_cast<const uint8_t*>(data), size);
  } else {
    std::vector<uint8_t> file;
    // The file path needs a name, and a null name fails.
    ok = name && ReadFile(name, &file) && Fill(file.data(), file.size());
  }
  if (!ok) {
    Free();
    return 0;
  }
  // A sound loaded from memory with a null name gets an empty name.
  name_ = name ? std::string(name).substr(0, kMaxNameLength) : std::string();
  return 1;
}

// An idle buffer restarts from the start. A playing one hands the request to its duplicate, which
// does the same, so each overlapping play reuses the first idle link or adds one at the end of the
// chain.
void CSound::Play(int loop) {
  if (!buffer_) return;
  if (!IsPlaying()) {
    buffer_->SetCurrentPosition(0);
    buffer_->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
    return;
  }
  if (!duplicate_) {
    IDirectSound* device = Device();
    IDirectSoundBuffer* copy = nullptr;
    if (!device || FAILED(device->DuplicateSoundBuffer(buffer_, &copy)) || !copy) return;
    duplicate_ = new (std::nothrow) CSound;
    if (!duplicate_) {
      copy->Release();
      return;
    }
    duplicate_->buffer_ = copy;
    duplicate_->name_ = name_;
    // An overlapping copy plays at the level of the one it copies.
    LONG volume = 0;
    // The volume is copied only when the duplicate is made, so later SetVolume calls on this sound
    // do not reach existing duplicates.
    if (SUCCEEDED(buffer_->GetVolume(&volume))) copy->SetVolume(volume);
  }
  duplicate_->Play(loop);
}

void CSound::Stop() {
  // Only this sound's own buffer stops, and copies further down the duplicate chain play on.
  if (buffer_) buffer_->Stop();
}

bool CSound::IsPlaying() {
  DWORD status = 0;
  return buffer_ && SUCCEEDED(buffer_->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

void CSound::SetVolume(LONG value) {
  if (buffer_) buffer_->SetVolume(value);
}

int CSound::ChainLength() const {
  int n = 0;
  // Counts links after this sound: 0 with no duplicate, 2 when the duplicate has one of its own.
  for (const CSound* s = duplicate_; s; s = s->duplicate_) ++n;
  return n;
}

LONG CSound::BufferVolume() const {
  // 1 cannot be a DirectSound volume, whose maximum is 0, so it marks the missing buffer.
  LONG volume = 1;
  if (buffer_) buffer_->GetVolume(&volume);
  return volume;
}

bool CSound::BufferFormat(WAVEFORMATEX* format, DWORD* bytes) const {
  DSBCAPS caps = {};
  caps.dwSize = sizeof caps;
  // The format and the buffer size come from separate calls, and either failure returns false.
  if (!buffer_ || FAILED(buffer_->GetFormat(format, sizeof *format, nullptr)) || FAILED(buffer_->GetCaps(&caps))) {
    return false;
  }
  *bytes = caps.dwBufferBytes;
  return true;
}

}  // namespace resona
