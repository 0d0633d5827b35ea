// Resona.dll: short effect sounds through DirectSound for the lobby and the game clients.
//
// Programs bind CreateAudioSys and DeleteAudioSys by their plain names (the PFN_ types
// below). Objects are interfaces: tables of operations in a fixed slot order, nothing
// before them; the library that made an object destroys it. Names are narrow text (GBK),
// compared exactly. Everything runs on the thread that owns the window given to Init.
#ifndef RESONA_H
#define RESONA_H

#include <windows.h>

#ifdef RESONA_BUILDING_DLL
#define RESONA_API extern "C"
#else
#define RESONA_API extern "C" __declspec(dllimport)
#endif

// One sound held whole in a static DirectSound buffer.
struct ISound {
  // Releases the buffer held, then loads from a WAV image at data (fromMemory non-zero and
  // data not null) or from the file name. PCM, Microsoft ADPCM and IMA ADPCM; ADPCM is
  // decoded to 16-bit PCM. Keeps name (cut to 127 characters). 1/0.
  virtual int Load(const char* name, int fromMemory, const void* data) = 0;
  // Plays from the start; while this buffer plays, plays a duplicate instead (made once),
  // so that overlapping plays form a chain of duplicates.
  virtual void Play(int loop) = 0;
  virtual void Stop() = 0;  // this buffer only, not its duplicates
  virtual bool IsPlaying() = 0;
  virtual void SetVolume(LONG hundredthsOfDecibel) = 0;  // 0 full, -10000 silence
  virtual void Reserved(int value) = 0;
  virtual bool IsStream() = 0;  // always false
  virtual void Release() = 0;   // the buffer, the duplicates and the sound

 protected:
  ~ISound() {}
};

// The table of named sounds of a process.
struct IAudioSys {
  virtual int Init(HWND window) = 0;  // default device, normal cooperative level; 1/0
  virtual void Term() = 0;            // every sound and the device
  virtual bool SetPrimaryFormat() = 0;  // PCM, 2 channels, 44100 Hz, 16 bits
  // Percentages (capped at 100; 0 or less is silence): streams take the first, other
  // sounds the second. Sounds loaded later keep full volume.
  virtual void SetVolume(int first, int second) = 0;
  // 0 for a null name or before Init; 1 when the name is already loaded (nothing loads).
  virtual int Load(const char* name, int fromMemory, const void* data) = 0;
  virtual void Unload(const char* name) = 0;  // the last sound takes the freed place
  virtual void Play(const char* name, int loop) = 0;  // nothing while silent
  virtual void Stop(const char* name) = 0;
  virtual ISound* Get(const char* name) = 0;  // owned by the audio system
  virtual void SetSilent(int silent) = 0;
  virtual void Release() = 0;  // Term, then destroys the audio system

 protected:
  ~IAudioSys() {}
};

// 1 when address is null; else stores a new audio system there (null when memory runs
// out) and returns 0.
RESONA_API int CreateAudioSys(IAudioSys** address);
// 1 when address is null; else releases the audio system it holds, if any, sets it to null
// and returns 0.
RESONA_API int DeleteAudioSys(IAudioSys** address);

typedef int (*PFN_CreateAudioSys)(IAudioSys**);
typedef int (*PFN_DeleteAudioSys)(IAudioSys**);

#endif
