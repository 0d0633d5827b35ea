// The plain exports of Resona.dll. Nothing is thrown across them.
#include <new>

#include "Objects.h"

RESONA_API int CreateAudioSys(IAudioSys** address) {
  if (!address) return 1;
  *address = new (std::nothrow) resona::CAudioSys;  // null when memory runs out
  return 0;
}

RESONA_API int DeleteAudioSys(IAudioSys** address) {
  if (!address) return 1;
  if (*address) {
    (*address)->Release();
    *address = nullptr;
  }
  return 0;
}
