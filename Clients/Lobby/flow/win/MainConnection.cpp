#include "MainConnection.h"

#include <cstdio>

#include "GbkText.h"

namespace flow {

namespace {

// Ends a connection the way every owner does.
void Dispose(net::ClientSocket* socket) {
  socket->Close();
  socket->SetSink(nullptr);
  socket->Destroy();
}

// The program's orderly stop: tell the user, then end the message loop, so that the
// usual shutdown runs (it closes the connection that was being registered).
void StopForBlockFailure(unsigned long error) {
  char text[256];
  std::snprintf(text, sizeof text, "大厅无法建立与其他大厅共享的登记区(错误 %lu),程序不能继续运行,请重新开启大厅!", error);
  MessageBoxW(nullptr, winutil::Wide(text).c_str(), winutil::Wide("麦沃游戏").c_str(), MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  PostQuitMessage(kPresenceBlockExitCode);
}

// Maps the block's 40 bytes for the span of one claim or release.
class BlockView {
 public:
  explicit BlockView(HANDLE block)
      : view_(MapViewOfFile(block, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kPresenceBlockSize)) {}
  ~BlockView() {
    if (view_) UnmapViewOfFile(view_);
  }
  BlockView(const BlockView&) = delete;
  BlockView& operator=(const BlockView&) = delete;

  bool Ok() const { return view_ != nullptr; }
  // Slots are changed with interlocked operations: other lobbies claim at the same time.
  volatile LONG* Slot(int index) const { return static_cast<volatile LONG*>(view_) + index; }

 private:
  void* view_;
};

static_assert(sizeof(LONG) == sizeof(uint32_t), "a slot is a 32-bit LONG");

}  // namespace

MainConnectionRegistry::MainConnectionRegistry(std::wstring blockName, BlockFailure onBlockFailure)
    : blockName_(std::move(blockName)),
      onBlockFailure_(std::move(onBlockFailure)),
      value_(static_cast<uint32_t>(GetCurrentProcessId())) {}

MainConnectionRegistry::~MainConnectionRegistry() { Close(); }

void MainConnectionRegistry::Register(net::ClientSocket* socket) {
  if (socket_ == socket) return;
  Close();
  socket_ = socket;
  Claim();
}

void MainConnectionRegistry::Close() {
  if (!socket_) return;
  net::ClientSocket* socket = socket_;
  socket_ = nullptr;
  Dispose(socket);
  ReleaseClaim();
}

void MainConnectionRegistry::Claim() {
  if (!block_) {
    // Backed by the paging file. A block made just now is all zeros, that is all slots
    // empty, by the system's guarantee; it is not written here, because another lobby
    // may already have opened it and claimed a slot in between.
    block_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                static_cast<DWORD>(kPresenceBlockSize), blockName_.c_str());
    if (!block_) {
      if (onBlockFailure_) onBlockFailure_(GetLastError());
      return;
    }
  }
  BlockView view(block_);
  if (!view.Ok()) {
    const unsigned long error = GetLastError();
    CloseHandle(block_);
    block_ = nullptr;
    if (onBlockFailure_) onBlockFailure_(error);
    return;
  }
  for (int i = 0; i < kPresenceSlots; ++i) {
    if (InterlockedCompareExchange(view.Slot(i), static_cast<LONG>(value_), 0) == 0) {
      slot_ = i;
      return;
    }
  }
  // All ten taken: the process goes on without a claim.
}

void MainConnectionRegistry::ReleaseClaim() {
  if (block_ && slot_ >= 0) {
    BlockView view(block_);
    if (view.Ok()) InterlockedCompareExchange(view.Slot(slot_), 0, static_cast<LONG>(value_));
  }
  slot_ = -1;
  if (block_) CloseHandle(block_);
  block_ = nullptr;
}

namespace {

// Never destroyed: shutdown closes the connection itself, before the process ends.
MainConnectionRegistry& ProcessRegistry() {
  static auto* registry = new MainConnectionRegistry(kPresenceBlockName, StopForBlockFailure);
  return *registry;
}

net::ClientSocket* serviceConnection = nullptr;

}  // namespace

void RegisterMainConnection(net::ClientSocket* socket) { ProcessRegistry().Register(socket); }
net::ClientSocket* MainConnection() { return ProcessRegistry().Connection(); }
void CloseMainConnection() { ProcessRegistry().Close(); }
int MainConnectionSlot() { return ProcessRegistry().ClaimedSlot(); }

void SetServiceConnection(net::ClientSocket* socket) {
  if (serviceConnection == socket) return;
  CloseServiceConnection();
  serviceConnection = socket;
}

net::ClientSocket* ServiceConnection() { return serviceConnection; }

void CloseServiceConnection() {
  if (!serviceConnection) return;
  net::ClientSocket* socket = serviceConnection;
  serviceConnection = nullptr;
  Dispose(socket);
}

}  // namespace flow
