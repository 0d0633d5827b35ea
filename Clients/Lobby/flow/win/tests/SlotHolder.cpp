// A second lobby process for the registry test: registers a main connection on the block
// named on its command line, signals that it did, waits to be released, closes it, and
// exits with the slot index it held (-1 for none; 100 when never released).
//   flow_slot_holder BLOCK_NAME READY_EVENT RELEASE_EVENT
#include "MainConnection.h"

#include <shellapi.h>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 4) return 101;
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
  HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
  if (!ready || !release) return 102;
  flow::MainConnectionRegistry registry(argv[1], [](unsigned long) { ExitProcess(103); });
  registry.Register(new net::ClientSocket);
  const int slot = registry.ClaimedSlot();
  SetEvent(ready);
  if (WaitForSingleObject(release, 20000) != WAIT_OBJECT_0) return 100;
  registry.Close();
  return slot;
}
