// MavoTour: shows what Mavo.dll does, the way the lobby will use it at start-up: binds the
// library by name, opens the text log, reads pictures from an archive, digests a text.
//
//   MavoTour.exe ARCHIVE.pak [ENTRY...]
#include <windows.h>

#include <cstdio>

#include "Mavo.h"

namespace {

// Resolves an export by name; a missing name yields a null pointer that is called without a check.
template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int main(int argc, char** argv) {
  HMODULE mavo = LoadLibraryA("Mavo.dll");
  if (!mavo) {
    std::printf("Mavo.dll could not be loaded (error %lu)\n", GetLastError());
    return 1;
  }
  // Narrow text from the library is in this code page.
  std::printf("Mavo.dll loaded; code page %u\n", GetACP());

  ITxtLog* log = nullptr;
  Bind<PFN_CreateTxtLog>(mavo, "CreateTxtLog")(&log);
  // A failed Open still leaves a usable log object, whose writes are then dropped.
  if (log && log->Open("MavoTour.log", 0)) std::printf("log: MavoTour.log\n");

  auto md5Init = Bind<void (*)(MD5_CTX*)>(mavo, "MD5Init");
  auto md5Update = Bind<void (*)(MD5_CTX*, const unsigned char*, unsigned)>(mavo, "MD5Update");
  auto md5Final = Bind<void (*)(unsigned char*, MD5_CTX*)>(mavo, "MD5Final");
  MD5_CTX ctx;
  md5Init(&ctx);
  md5Update(&ctx, reinterpret_cast<const unsigned char*>("abc"), 3);
  unsigned char digest[16];
  // A single update over the three bytes, finished into 16 bytes printed as hex.
  md5Final(digest, &ctx);
  std::printf("MD5(\"abc\") = ");
  for (unsigned char b : digest) std::printf("%02x", b);
  std::printf("\n");

  char host[64];
  int port = 0;
  // Prints only when both host and port were found in the ticket.
  if (Bind<bool (*)(const char*, char*, int, int*)>(mavo, "TokenGetServer")("<user=<demo>><server=<127.0.0.1:7020>>",
                                                                          host, sizeof host, &port)) {
    std::printf("ticket server: %s port %d\n", host, port);
  }

  // Counts an unopenable archive and each missing entry; any failure makes the exit code 1.
  int failures = 0;
  if (argc > 1) {
    IPakReader* pak = nullptr;
    Bind<PFN_CreatePakReader>(mavo, "CreatePakReader")(&pak);
    // When creation failed, the short-circuit skips Open and the archive is reported as
    // unopenable.
    if (!pak || !pak->Open(argv[1])) {
      std::printf("archive %s: cannot be opened\n", argv[1]);
      ++failures;
    } else {
      std::printf("archive %s: open\n", argv[1]);
      for (int i = 2; i < argc; ++i) {
        const unsigned char* p = static_cast<const unsigned char*>(pak->GetFile(argv[i]));
        if (!p) {
          std::printf("  %-16s missing\n", argv[i]);
          if (log) log->Log(argv[i], 3);
          ++failures;
          continue;
        }
        // "%.2s" prints at most the first two bytes, because entry data carries no terminator.
        std::printf("  %-16s %6u bytes, starts \"%.2s\"\n", argv[i], pak->GetFileSize(argv[i]), p);
        if (log) log->Printf("picture %s: %u bytes", argv[i], pak->GetFileSize(argv[i]));
        // Releases the hold taken by GetFile; Close refuses while any entry is still held.
        pak->ReleaseFile(argv[i]);
      }
      pak->Close();
    }
    if (pak) Bind<PFN_DeletePakReader>(mavo, "DeletePakReader")(&pak);
  }
  if (log) Bind<PFN_DeleteTxtLog>(mavo, "DeleteTxtLog")(&log);
  // The library is freed last, after every object it made has been deleted.
  FreeLibrary(mavo);
  return failures ? 1 : 0;
}
