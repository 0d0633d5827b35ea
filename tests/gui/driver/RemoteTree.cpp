#include "RemoteTree.h"

#include "RemoteMemory.h"
#include "Text.h"
#include "WindowOps.h"

namespace guidriver {

namespace {

constexpr size_t kTextChars = 512;

HTREEITEM Next(HWND tree, HTREEITEM from, WPARAM how) {
  LRESULT r = 0;
  if (!SendWithTimeout(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from), &r)) return nullptr;
  return reinterpret_cast<HTREEITEM>(r);
}

bool ItemText(HWND tree, const RemoteBlock& block, HTREEITEM item, std::wstring* text) {
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = reinterpret_cast<wchar_t*>(block.At(sizeof(TVITEMW)));
  tv.cchTextMax = kTextChars;
  const wchar_t none = 0;
  if (!block.Write(sizeof(TVITEMW), &none, sizeof none) || !block.Write(0, &tv, sizeof tv)) return false;
  LRESULT ok = 0;
  if (!SendWithTimeout(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.At(0)), &ok) || !ok) return false;
  // The control may point pszText at its own storage instead of copying into ours.
  TVITEMW back = {};
  if (!block.Read(0, &back, sizeof back)) return false;
  std::wstring buffer(kTextChars, L'\0');
  SIZE_T done = 0;
  if (back.pszText == tv.pszText) {
    if (!block.Read(sizeof(TVITEMW), &buffer[0], kTextChars * sizeof(wchar_t))) return false;
  } else if (back.pszText && back.pszText != LPSTR_TEXTCALLBACKW) {
    ReadProcessMemory(block.Process(), back.pszText, &buffer[0], kTextChars * sizeof(wchar_t), &done);
  }
  buffer[kTextChars - 1] = L'\0';
  *text = buffer.c_str();
  return true;
}

}  // namespace

bool ReadTree(HWND tree, std::vector<TreeItem>* items, std::string* error) {
  items->clear();
  RemoteBlock block(tree, sizeof(TVITEMW) + kTextChars * sizeof(wchar_t));
  if (!block.Usable("the tree view", error)) return false;
  struct Frame {
    HTREEITEM item;
    int depth;
    std::wstring parentPath;
  };
  std::vector<Frame> stack;
  // Depth first in display order: push siblings in reverse so the first is read first.
  auto pushSiblings = [&](HTREEITEM first, int depth, const std::wstring& parentPath) {
    std::vector<HTREEITEM> siblings;
    for (HTREEITEM it = first; it; it = Next(tree, it, TVGN_NEXT)) {
      siblings.push_back(it);
      if (siblings.size() > 100000) break;  // a guard against a corrupt chain
    }
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) stack.push_back({*it, depth, parentPath});
  };
  pushSiblings(Next(tree, nullptr, TVGN_ROOT), 0, L"");
  while (!stack.empty()) {
    Frame frame = stack.back();
    stack.pop_back();
    TreeItem item;
    item.handle = frame.item;
    item.depth = frame.depth;
    if (!ItemText(tree, block, frame.item, &item.text)) {
      *error = "reading a tree item failed (the target did not answer)";
      return false;
    }
    item.path = frame.parentPath.empty() ? item.text : frame.parentPath + L">" + item.text;
    items->push_back(item);
    pushSiblings(Next(tree, frame.item, TVGN_CHILD), frame.depth + 1, item.path);
  }
  return true;
}

bool DoubleClickItem(HWND tree, HTREEITEM item, std::string* error) {
  RemoteBlock block(tree, sizeof(RECT));
  if (!block.Usable("the tree view", error)) return false;
  LRESULT r = 0;
  SendWithTimeout(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item), &r);
  SendWithTimeout(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item), &r);
  // TVM_GETITEMRECT takes the item in the RECT it fills.
  RECT rect = {};
  static_assert(sizeof(RECT) >= sizeof(HTREEITEM), "the item fits in the rectangle");
  if (!block.Write(0, &rect, sizeof rect) || !block.Write(0, &item, sizeof item) ||
      !SendWithTimeout(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(block.At(0)), &r) || !r ||
      !block.Read(0, &rect, sizeof rect)) {
    *error = "the tree did not give the item's rectangle (is it visible?)";
    return false;
  }
  PostClick(tree, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, MouseButton::kLeft, true);
  return true;
}

}  // namespace guidriver
