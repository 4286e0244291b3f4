/*
 * Saves a picture as a PNG under a name that was free. Save encodes the picture, chooses the
 * folder, writes a temporary file there and then moves it to the first numbered name that is not
 * taken, so a half-written file does not appear under a final name. Each way out reports one line
 * on standard error, and a failure after the temporary file was made deletes it. The number is
 * kept between calls and goes up with each name tried.
 */
#include "displays/win32/win32_screenshot.h"

#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "png/indexed_png.h"
#include "displays/win32/win32_overlay.h"

namespace platform {
namespace {

// Windows' message for `error`, in UTF-8, without the line end.
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a buffer of its own in `text`, which
  // is why a pointer to the pointer is passed and LocalFree is needed.
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n && text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(n), nullptr, 0, nullptr, nullptr);
    out.resize(size_t(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text, int(n), out.data(), bytes, nullptr, nullptr);
  }
  if (text) LocalFree(text);
  // The full stop goes too, so the message can end a line of ours. An error without a text gives
  // its number instead.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out.empty() ? "error " + std::to_string(error) : out;
}

void Report(const std::string& line) {
  // Output printed earlier is flushed first, so the line follows it when both streams go to one
  // console.
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

std::string Narrow(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(std::max(bytes, 0)), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

// The folder, ending in a separator: %VGADEMOS_SCREENSHOT_DIR%, else the
// person's Pictures folder, else their profile folder. Empty when there is
// none of these.
std::wstring Folder() {
  std::wstring folder;
  if (const wchar_t* dir = _wgetenv(L"VGADEMOS_SCREENSHOT_DIR"); dir && *dir) {
    folder = dir;
  } else {
    wchar_t* pictures = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &pictures)) && pictures)
      folder = pictures;
    // Needed whether or not the call succeeded; freeing null does nothing.
    CoTaskMemFree(pictures);
    if (folder.empty()) {
      if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && *profile) folder = profile;
    }
  }
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

std::wstring Name(const std::string& program, const SYSTEMTIME& now, int number) {
  // The stamp takes 17 characters and its end. Example: program "demo" on 5 March 2024 at 07:08:09
  // with number 2 gives demo-20240305-070809-2.png.
  wchar_t stamp[32];
  std::swprintf(stamp, 32, L"-%04u%02u%02u-%02u%02u%02u-", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond);
  return Widen(program) + stamp + std::to_wstring(number) + L".png";
}

}  // namespace

void Win32Screenshots::Save(const Picture& picture) {
  const std::string prefix = program_name_ + ": ";
  const std::vector<uint8_t> png = EncodeIndexedPng(picture);
  const std::wstring folder = Folder();
  if (folder.empty()) {
    Report(prefix + "cannot save a screenshot: no Pictures folder, no profile folder and no VGADEMOS_SCREENSHOT_DIR");
    return;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);

  // The whole file first, under a hidden name of its own.
  const std::wstring temporary = folder + L".screenshot-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Report(prefix + "cannot save a screenshot in '" + Narrow(folder) + "': " + ErrorText(GetLastError()));
    return;
  }
  DWORD written = 0;
  // A short write, as on a full disk, counts as a failure even if the call itself succeeded.
  const bool wrote = WriteFile(file, png.data(), DWORD(png.size()), &written, nullptr) && written == png.size();
  const DWORD write_error = GetLastError();
  const bool closed = CloseHandle(file);
  if (!wrote || !closed) {
    DeleteFileW(temporary.c_str());
    Report(prefix + "cannot save a screenshot in '" + Narrow(folder) + "': " + ErrorText(wrote ? GetLastError() : write_error));
    return;
  }
  // Then its name: a move that fails when the name is taken, so nothing is
  // ever replaced.
  for (int tries = 0; tries < 1000; ++tries) {
    // The number is used up even when the name is taken, so the next try, or the next screenshot,
    // goes on from there. The time stays that of the start of the save.
    const std::wstring path = folder + Name(program_name_, now, next_number_++);
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
      // The move keeps the temporary file's attributes, so without this the screenshot would stay
      // hidden.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      Report(prefix + "screenshot saved to '" + Narrow(path) + "'");
      return;
    }
    const DWORD error = GetLastError();
    // Only a taken name is worth another number; another error, such as a denied access, would
    // come back each time.
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
      DeleteFileW(temporary.c_str());
      Report(prefix + "cannot save a screenshot as '" + Narrow(path) + "': " + ErrorText(error));
      return;
    }
  }
  DeleteFileW(temporary.c_str());
  Report(prefix + "cannot save a screenshot in '" + Narrow(folder) + "': every name is taken");
}

}  // namespace platform
