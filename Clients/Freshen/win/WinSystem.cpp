/*
 * Implements the engine's system port on Win32: it finds and opens the per-user log file, starts a
 * program by its path, and checks and starts a downloaded installer. StartVerifiedInstaller opens
 * the installer with read-only sharing and passes that handle to VerifySignature. VerifySignature
 * runs WinVerifyTrust and maps its status through TrustOf. Only a kTrusted result is handed to the
 * shell to run. VerifySignature closes the trust state it opens on every path, and the file handle
 * is closed only after the start attempt.
 */
#include "WinSystem.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "WideText.h"
#include "WinFiles.h"

namespace freshen::win {
namespace {

// Maps a WinVerifyTrust status to the engine's trust classes; any status not listed becomes
// kOther, and callers keep the raw code beside it.
Trust TrustOf(LONG status) {
  switch (static_cast<HRESULT>(status)) {
    case S_OK:
      return Trust::kTrusted;
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
      return Trust::kNoSignature;
    case TRUST_E_BAD_DIGEST:
    case TRUST_E_CERT_SIGNATURE:
    case TRUST_E_NO_SIGNER_CERT:
    case CRYPT_E_BAD_MSG:
      return Trust::kBadSignature;
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_UNTRUSTEDTESTROOT:
    case CERT_E_CHAINING:
      return Trust::kUntrustedRoot;
    case CERT_E_EXPIRED:
      return Trust::kExpired;
    case CERT_E_REVOKED:
      return Trust::kRevoked;
    default:
      return Trust::kOther;
  }
}

}  // namespace

std::wstring LogPath() {
  wchar_t appData[MAX_PATH] = {};
  // On failure the empty path makes OpenLog return null instead of writing a log to a relative
  // place.
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return {};
  return std::wstring(appData) + L"\\MavoGame\\updater.log";
}

std::unique_ptr<IWriteFile> WinSystem::OpenLog() {
  const std::wstring path = LogPath();
  if (path.empty()) return nullptr;
  // The folder is everything before the last backslash. Its result is ignored, so an existing
  // folder is fine and a real failure surfaces when OpenWriteFile fails.
  CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
  return OpenWriteFile(path);
}

bool WinSystem::StartProgram(const std::string& path, uint32_t* error) {
  // An explicit program name and a quoted command line: a path with spaces cannot be
  // read as a shorter program, as WinExec's unquoted one can.
  const std::wstring program = WidePath(path);
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  // CreateProcessW may modify the command-line buffer, hence the writable data() rather than
  // c_str(). No current directory is given, so the child inherits this process's.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    *error = GetLastError();
    return false;
  }
  // Both handles are released at once; the caller learns only success or the error code, never the
  // process.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

InstallerStart VerifySignature(const std::wstring& path, void* file) {
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path.c_str();
  fileInfo.hFile = static_cast<HANDLE>(file);
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  // VERIFY keeps provider state in hWVTStateData so the signer's chain can be read below; the
  // CLOSE call at the end releases it whatever the outcome.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

  InstallerStart result;
  result.code = static_cast<uint32_t>(status);
  result.trust = TrustOf(status);
  // Only a trusted status is re-examined: the signer must exist with a chain context, and the
  // chain must not carry the untrusted-root flag; either failure downgrades both trust and code.
  if (result.trust == Trust::kTrusted) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || !signer->pChainContext) {
      result.trust = Trust::kBadSignature;
      result.code = static_cast<uint32_t>(TRUST_E_NO_SIGNER_CERT);
    } else if (signer->pChainContext->TrustStatus.dwErrorStatus & CERT_TRUST_IS_UNTRUSTED_ROOT) {
      result.trust = Trust::kUntrustedRoot;
      result.code = static_cast<uint32_t>(CERT_E_UNTRUSTEDROOT);
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return result;
}

InstallerStart WinSystem::StartVerifiedInstaller(const std::string& path) {
  const std::wstring wide = WidePath(path);
  // Held open without write or delete sharing from the check until the start, so that
  // the file that runs is the file that was checked.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    InstallerStart unread;
    unread.trust = Trust::kUnreadable;
    unread.code = GetLastError();
    return unread;
  }
  // The check reads through the handle that stays open until after the start.
  InstallerStart result = VerifySignature(wide, file);
  if (result.trust == Trust::kTrusted) {
    // The shell starts it, so that an installer that asks for elevation gets its prompt.
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    // NOASYNC makes ShellExecuteExW finish its work before returning, NOCLOSEPROCESS asks for the
    // process handle (closed just below), and FLAG_NO_UI keeps error dialogs away so a failure
    // comes back only through GetLastError.
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = L"open";
    run.lpFile = wide.c_str();
    run.nShow = SW_SHOWNORMAL;
    result.started = ShellExecuteExW(&run) != FALSE;
    if (!result.started) result.startError = GetLastError();
    if (run.hProcess) CloseHandle(run.hProcess);
  }
  CloseHandle(file);
  return result;
}

}  // namespace freshen::win
