/*
 * Writes the player list text to disk, as a timestamped snapshot in the program folder or to a
 * file chosen in a Save As dialog. Both paths use WriteTextFile, which creates or replaces a file
 * in one write and deletes a file it created if the write fails. Failures in the dialog path are
 * shown with the system's message text.
 */
#include "UserListExport.h"

#include <commdlg.h>

#include <vector>

#include "PlayerList.h"
#include "Text.h"

namespace ui {

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The system allocates the message text, which is freed here with LocalFree. Trailing line breaks
// and spaces are trimmed, and the error number is used when no text comes back.
std::string SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return message.empty() ? Format("错误 %lu", static_cast<unsigned long>(error)) : Gbk(message);
}

}  // namespace

bool WriteTextFile(const std::wstring& path, const std::string& bytes, bool overwrite, DWORD* error) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, overwrite ? CREATE_ALWAYS : CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  // After a successful CREATE_ALWAYS, ERROR_ALREADY_EXISTS means an existing file was replaced;
  // such a file is kept on a failed write, while one this call created is deleted.
  const bool existed = overwrite && GetLastError() == ERROR_ALREADY_EXISTS;
  DWORD written = 0;
  // A size beyond a DWORD cannot go in one WriteFile and counts as failure, as does a short write.
  const bool ok = bytes.size() <= MAXDWORD &&
                  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  *error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!ok && !existed) DeleteFileW(path.c_str());
  return ok;
}

std::string DefaultUserListPath(const std::string& programDir, const SYSTEMTIME& time) {
  // The timestamped name is passed to FreeFileName with a test for names that already exist on
  // disk.
  return flow::FreeFileName(
      flow::UserListFileName(programDir, time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond),
      [](const std::string& name) { return Exists(WidePath(name)); });
}

std::string WriteUserListSnapshot(const std::string& programDir, const std::string& text, const SYSTEMTIME& time) {
  // Another program may take the free name first: then the next one, a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string path = DefaultUserListPath(programDir, time);
    // An empty path means no free name was found, so no file is written.
    if (path.empty()) return {};
    DWORD error = 0;
    if (WriteTextFile(WidePath(path), text, false, &error)) return path;
    // Only a name taken between the check and CREATE_NEW leads to another try; any other error
    // ends the loop.
    if (error != ERROR_FILE_EXISTS) return {};
  }
  return {};
}

bool SaveUserListAs(HWND owner, const std::string& programDir, const std::string& text) {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  const std::wstring suggested = WidePath(DefaultUserListPath(programDir, now));
  const std::wstring folder = WidePath(programDir);
  std::vector<wchar_t> file(4096, L'\0');
  // The dialog takes the folder from lpstrInitialDir and only the name from the buffer.
  const std::wstring name = suggested.substr(suggested.find_last_of(L'\\') + 1);
  // A name too long for the 4096-character buffer leaves the buffer empty.
  if (name.size() < file.size()) name.copy(file.data(), name.size());
  std::wstring filter = Wide("文本文件 (*.txt)");
  // The filter is description and pattern pairs, each ended by a null; the string's own terminator
  // after the last added null makes the closing double null.
  filter += L'\0';
  filter += L"*.txt";
  filter += L'\0';
  filter += Wide("所有文件 (*.*)");
  filter += L'\0';
  filter += L"*.*";
  filter += L'\0';
  const std::wstring title = Wide("导出玩家列表");

  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.c_str();
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = L"txt";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetSaveFileNameW(&dialog)) {
    // A plain cancel gives no extended error, so no message is shown.
    if (const DWORD failure = CommDlgExtendedError()) {
      ShowMessage(owner, Format("无法打开保存对话框 (错误 %lu).", static_cast<unsigned long>(failure)), "提示",
                  MB_OK | MB_ICONERROR);
    }
    return false;
  }
  const std::wstring chosen(file.data());
  // The dialog asked before an existing file could be chosen: only such a file is
  // replaced; any other is created new.
  const bool confirmed = Exists(chosen);
  DWORD error = 0;
  if (WriteTextFile(chosen, text, confirmed, &error)) return true;
  ShowMessage(owner, Format("玩家列表没有导出, 无法写入文件:\n%s\n%s", Gbk(chosen).c_str(), SystemErrorText(error).c_str()),
              "提示", MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace ui
