// Stands in for the user in front of the updater's message boxes. It watches
// for dialog windows, records each one's title, text and buttons, presses OK
// and waits for it to close. When the stop event is set it writes what it
// saw to the report file as one JSON array (empty when no box appeared) and
// ends.
//
// Usage: message_box_watcher REPORT STOP_EVENT [PRESS_DELAY_MS]
// The delay before pressing OK (default 300) leaves time to look at the box.

#include "program_support.h"

#include <cwchar>
#include <set>

using namespace tidewell::programs;

namespace {

std::wstring windowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

std::wstring className(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

BOOL CALLBACK collectDialogs(HWND window, LPARAM found) {
  if (IsWindowVisible(window) && className(window) == L"#32770")
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

struct BoxContent {
  Json::Value texts{Json::arrayValue};
  Json::Value buttons{Json::arrayValue};
};

BOOL CALLBACK collectControls(HWND child, LPARAM content) {
  auto* box = reinterpret_cast<BoxContent*>(content);
  std::wstring kind = className(child);
  std::wstring text = windowText(child);
  for (wchar_t& c : kind) c = static_cast<wchar_t>(std::towlower(c));
  if (kind == L"static" && !text.empty()) box->texts.append(toUtf8(text));
  if (kind == L"button") box->buttons.append(toUtf8(text));
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc < 3) return 2;
  const std::wstring report = argv[1];
  const DWORD pressDelay = argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 300;
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, argv[2]);
  if (stop == nullptr) return 2;

  Json::Value boxes(Json::arrayValue);
  std::set<HWND> handled;
  while (WaitForSingleObject(stop, 50) == WAIT_TIMEOUT) {
    std::vector<HWND> dialogs;
    EnumWindows(collectDialogs, reinterpret_cast<LPARAM>(&dialogs));
    for (HWND dialog : dialogs) {
      if (handled.count(dialog) != 0) continue;
      BoxContent content;
      EnumChildWindows(dialog, collectControls, reinterpret_cast<LPARAM>(&content));
      Json::Value box;
      box["title"] = toUtf8(windowText(dialog));
      // The icon is a static control too, but without text; the message is
      // the one static control that has text.
      box["text"] = content.texts.size() == 1 ? content.texts[0] : Json::Value(content.texts);
      box["buttons"] = content.buttons;
      boxes.append(box);
      Sleep(pressDelay);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      for (int i = 0; i < 200 && IsWindow(dialog); ++i) Sleep(50);
      handled.insert(dialog);
    }
  }
  CloseHandle(stop);

  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  std::string text = Json::writeString(builder, boxes) + "\n";
  DeleteFileW(report.c_str());
  return appendLine(report, text) ? 0 : 1;
}
