// The main-connection registry under wine64: slots claimed in the shared block by this
// process and by a second one, released on close, a full block, a block that cannot be
// made, and the process-wide main and service connection slots.
#include "MainConnection.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace flow {
namespace {

using Slots = std::array<uint32_t, kPresenceSlots>;

// A block name of this test process alone, so that lobbies and other tests that run at
// the same time are not disturbed (and do not disturb).
std::wstring TestBlockName(const wchar_t* what) {
  return L"QorvixTest_S_Limit_" + std::to_wstring(GetCurrentProcessId()) + L"_" + what;
}

// Looks at a block from outside, as a test may (lobbies never read other slots). While it
// exists it also keeps the block alive.
class Observer {
 public:
  // Opens the block, or creates it when `create`.
  Observer(const std::wstring& name, bool create) {
    handle_ = create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          static_cast<DWORD>(kPresenceBlockSize), name.c_str())
                     : OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str());
    if (handle_) view_ = static_cast<uint32_t*>(MapViewOfFile(handle_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  }
  ~Observer() {
    if (view_) UnmapViewOfFile(view_);
    if (handle_) CloseHandle(handle_);
  }
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  bool Ok() const { return view_ != nullptr; }
  Slots Read() const {
    Slots s{};
    for (int i = 0; i < kPresenceSlots; ++i) s[i] = view_[i];
    return s;
  }
  void Write(const Slots& s) {
    for (int i = 0; i < kPresenceSlots; ++i) view_[i] = s[i];
  }

 private:
  HANDLE handle_ = nullptr;
  uint32_t* view_ = nullptr;
};

bool BlockExists(const std::wstring& name) {
  HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  if (h) CloseHandle(h);
  return h != nullptr;
}

Slots With(std::initializer_list<std::pair<int, uint32_t>> taken) {
  Slots s{};
  for (auto& t : taken) s[t.first] = t.second;
  return s;
}

// A socket with its window, and a way to see that the registry destroyed it.
struct TrackedSocket {
  net::ClientSocket* socket = new net::ClientSocket;
  HWND window = socket->Window();
  bool Destroyed() const { return !IsWindow(window); }
};

// Lets posted window messages (the socket window's destruction) run.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

struct FailureRecorder {
  std::vector<unsigned long> errors;
  MainConnectionRegistry::BlockFailure Handler() {
    return [this](unsigned long e) { errors.push_back(e); };
  }
};

const uint32_t kSelf = GetCurrentProcessId();

TEST(MainConnectionRegistry, ClaimsTheFirstEmptySlotAndReleasesItOnClose) {
  const std::wstring name = TestBlockName(L"claim");
  FailureRecorder failures;
  MainConnectionRegistry registry(name, failures.Handler());
  TrackedSocket s;
  ASSERT_TRUE(IsWindow(s.window));

  registry.Register(s.socket);
  EXPECT_EQ(registry.Connection(), s.socket);
  EXPECT_EQ(registry.ClaimedSlot(), 0);
  {
    Observer observer(name, false);
    ASSERT_TRUE(observer.Ok()) << "the registry holds the block while connected";
    EXPECT_EQ(observer.Read(), With({{0, kSelf}}));

    registry.Close();
    Pump();
    EXPECT_TRUE(s.Destroyed());
    EXPECT_EQ(registry.Connection(), nullptr);
    EXPECT_EQ(registry.ClaimedSlot(), -1);
    EXPECT_EQ(observer.Read(), Slots{}) << "the claimed slot is cleared";
  }
  EXPECT_FALSE(BlockExists(name)) << "the registry released its handle: the block went with the observer";
  registry.Close();  // a second close has nothing to do
  EXPECT_TRUE(failures.errors.empty());
}

// Registrations in sequence, each with its own handle (as separate lobbies), claim the
// first empty slot at the moment of their registration.
TEST(MainConnectionRegistry, RegistrationsInSequenceClaimTheFirstEmptySlot) {
  const std::wstring name = TestBlockName(L"sequence");
  FailureRecorder failures;
  MainConnectionRegistry a(name, failures.Handler()), b(name, failures.Handler()), c(name, failures.Handler());
  Observer observer(name, true);
  observer.Write(With({{1, 0xBEEF}}));  // another lobby holds slot 1

  a.Register(new net::ClientSocket);
  b.Register(new net::ClientSocket);
  EXPECT_EQ(a.ClaimedSlot(), 0);
  EXPECT_EQ(b.ClaimedSlot(), 2);
  a.Close();
  c.Register(new net::ClientSocket);
  EXPECT_EQ(c.ClaimedSlot(), 0) << "the slot a released is the first empty one again";
  EXPECT_EQ(observer.Read(), With({{0, kSelf}, {1, 0xBEEF}, {2, kSelf}}));
  b.Close();
  c.Close();
  EXPECT_EQ(observer.Read(), With({{1, 0xBEEF}})) << "another lobby's slot is left alone";
  EXPECT_TRUE(failures.errors.empty());
}

TEST(MainConnectionRegistry, AnotherProcessClaimsAnotherSlot) {
  const std::wstring name = TestBlockName(L"process");
  MainConnectionRegistry registry(name, nullptr);
  registry.Register(new net::ClientSocket);
  ASSERT_EQ(registry.ClaimedSlot(), 0);

  const std::wstring ready = name + L"_ready", release = name + L"_release";
  HANDLE readyEvent = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
  HANDLE releaseEvent = CreateEventW(nullptr, TRUE, FALSE, release.c_str());
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring holder = self;
  holder = holder.substr(0, holder.find_last_of(L"\\/") + 1) + L"flow_slot_holder.exe";
  std::wstring commandLine = L"\"" + holder + L"\" " + name + L" " + ready + L" " + release;
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION child = {};
  ASSERT_TRUE(CreateProcessW(holder.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &child))
      << GetLastError();
  const bool registered = WaitForSingleObject(readyEvent, 20000) == WAIT_OBJECT_0;
  EXPECT_TRUE(registered);
  if (registered) {
    Observer observer(name, false);
    ASSERT_TRUE(observer.Ok());
    EXPECT_EQ(observer.Read(), With({{0, kSelf}, {1, static_cast<uint32_t>(child.dwProcessId)}}));
    SetEvent(releaseEvent);
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    EXPECT_EQ(code, 1u) << "the child held slot 1";
    EXPECT_EQ(observer.Read(), With({{0, kSelf}})) << "the child's close cleared its slot, not ours";
  } else {
    TerminateProcess(child.hProcess, 1);
  }
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  CloseHandle(readyEvent);
  CloseHandle(releaseEvent);
}

TEST(MainConnectionRegistry, AFullBlockClaimsNothingButTheSocketIsKept) {
  const std::wstring name = TestBlockName(L"full");
  FailureRecorder failures;
  Observer observer(name, true);
  Slots full;
  for (int i = 0; i < kPresenceSlots; ++i) full[i] = 1000u + static_cast<uint32_t>(i);
  observer.Write(full);

  MainConnectionRegistry registry(name, failures.Handler());
  TrackedSocket s;
  registry.Register(s.socket);
  EXPECT_EQ(registry.ClaimedSlot(), -1);
  EXPECT_EQ(registry.Connection(), s.socket);
  EXPECT_EQ(observer.Read(), full);
  registry.Close();
  Pump();
  EXPECT_TRUE(s.Destroyed());
  EXPECT_EQ(observer.Read(), full) << "closing without a claim clears nothing";
  EXPECT_TRUE(failures.errors.empty());
}

// A block that cannot be made (here: the name belongs to a mutex) stops the program in
// order; the socket is kept so that the shutdown closes it.
TEST(MainConnectionRegistry, ABlockThatCannotBeMadeStopsInOrder) {
  const std::wstring name = TestBlockName(L"squatted");
  HANDLE squatter = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(squatter, nullptr);
  FailureRecorder failures;
  MainConnectionRegistry registry(name, failures.Handler());
  TrackedSocket s;
  registry.Register(s.socket);
  ASSERT_EQ(failures.errors.size(), 1u);
  EXPECT_EQ(failures.errors[0], static_cast<unsigned long>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(registry.ClaimedSlot(), -1);
  EXPECT_EQ(registry.Connection(), s.socket);
  registry.Close();
  Pump();
  EXPECT_TRUE(s.Destroyed());
  CloseHandle(squatter);
}

TEST(MainConnectionRegistry, ANewSocketReplacesTheOldOneWhichIsClosed) {
  const std::wstring name = TestBlockName(L"replace");
  MainConnectionRegistry registry(name, nullptr);
  Observer observer(name, true);
  TrackedSocket first, second;
  registry.Register(first.socket);
  registry.Register(first.socket);  // the same socket again: nothing changes
  Pump();
  EXPECT_FALSE(first.Destroyed());
  EXPECT_EQ(observer.Read(), With({{0, kSelf}}));

  registry.Register(second.socket);
  Pump();
  EXPECT_TRUE(first.Destroyed());
  EXPECT_EQ(registry.Connection(), second.socket);
  EXPECT_EQ(observer.Read(), With({{0, kSelf}})) << "still one slot for the process";
  registry.Close();
  Pump();
  EXPECT_TRUE(second.Destroyed());
}

TEST(ProcessConnections, MainConnectionUsesTheSharedBlock) {
  TrackedSocket s;
  EXPECT_EQ(MainConnection(), nullptr);
  CloseMainConnection();  // nothing held: nothing happens
  RegisterMainConnection(s.socket);
  EXPECT_EQ(MainConnection(), s.socket);
  const int slot = MainConnectionSlot();
  ASSERT_GE(slot, 0);  // other lobbies of the prefix may hold lower slots
  {
    Observer observer(kPresenceBlockName, false);
    ASSERT_TRUE(observer.Ok());
    EXPECT_EQ(observer.Read()[static_cast<size_t>(slot)], kSelf);
    CloseMainConnection();
    Pump();
    EXPECT_EQ(observer.Read()[static_cast<size_t>(slot)], 0u);
  }
  EXPECT_TRUE(s.Destroyed());
  EXPECT_EQ(MainConnection(), nullptr);
  EXPECT_EQ(MainConnectionSlot(), -1);
}

TEST(ProcessConnections, ServiceConnectionIsAPlainSlot) {
  TrackedSocket first, second;
  CloseServiceConnection();  // nothing held
  SetServiceConnection(first.socket);
  EXPECT_EQ(ServiceConnection(), first.socket);
  SetServiceConnection(second.socket);
  Pump();
  EXPECT_TRUE(first.Destroyed()) << "a service connection still held is closed when another is set";
  CloseServiceConnection();
  Pump();
  EXPECT_TRUE(second.Destroyed());
  EXPECT_EQ(ServiceConnection(), nullptr);
}

}  // namespace
}  // namespace flow
