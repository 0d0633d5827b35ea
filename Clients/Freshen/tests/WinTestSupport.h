// Helpers of the updater's Windows tests: folders and files by wide path, the served
// folder of with-update-servers, a test root certificate in the trusted roots, and
// bounded waits (they stop by themselves; their bound only turns a hang into a failure).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace freshen::wintest {

// The folder of the running test program, where Freshen.exe and the test files lie.
std::wstring ProgramFolder();
// A new empty folder below the temporary folder.
std::wstring NewFolder(const std::wstring& tag);
void RemoveFolder(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);  // creates the parents
std::string ReadBytes(const std::wstring& path);                        // "<missing>" when it cannot
bool Exists(const std::wstring& path);
bool CopyBytes(const std::wstring& from, const std::wstring& to);

// The served folder (Z: and the Linux path) and the ports, from the environment.
std::wstring ServedFolder();
int HttpPort();
int FtpPort();

// Calls done() until it is true, pumping nothing; false if it never became true.
bool WaitFor(const std::function<bool()>& done);

// Adds a DER certificate to the machine's trusted roots for its lifetime. Done by the
// helper freshen_roots in a process of its own: a process reads the roots once, so only
// processes started afterwards see the change (the test's own checks included only when
// the root is added before the first of them).
class TrustedRoot {
 public:
  explicit TrustedRoot(const std::wstring& derFile);
  ~TrustedRoot();
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::wstring derFile_;
  bool ok_ = false;
};

}  // namespace freshen::wintest
