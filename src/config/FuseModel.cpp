#include "config/FuseModel.h"

#include "image/HexDigits.h"

namespace {

constexpr size_t ValuePadding = 40;

// count characters ending `fromEnd` characters before the end of text
// (clipped to the text, so a short item never reads outside it).
std::string TailPart(const std::string& text, size_t count, size_t fromEnd) {
  if (text.size() <= fromEnd) return {};
  size_t end = text.size() - fromEnd;
  size_t start = end >= count ? end - count : 0;
  return text.substr(start, end - start);
}

}  // namespace

std::string FuseItemText(const std::string& name, const std::string& value) {
  return name + std::string(ValuePadding, ' ') + value;
}

std::string FuseItemName(const std::string& item) {
  size_t pad = item.rfind(std::string(ValuePadding, ' '));
  if (pad == std::string::npos) return item;
  while (pad > 0 && item[pad - 1] == ' ') --pad;
  return item.substr(0, pad);
}

TFuseItemValue FuseItemValue(const std::string& item) {
  TFuseItemValue v;
  v.TwoPart = item.find('&') != std::string::npos;
  if (v.TwoPart) {
    v.V1 = VerifyHEX(TailPart(item, 4, 5));
    v.V2 = VerifyHEX(TailPart(item, 4, 0));
  } else {
    v.V1 = VerifyHEX(TailPart(item, 4, 0));
  }
  return v;
}

TFuseMasks FuseListMasks(const TStringList& items, int romBlank) {
  int a1 = romBlank, a2 = romBlank;
  for (const std::string& item : items) {
    TFuseItemValue v = FuseItemValue(item);
    a1 &= v.V1;
    if (v.TwoPart) a2 &= v.V2;
  }
  return {romBlank ^ a1, romBlank ^ a2};
}

int FuseWordOf(int listFuse) { return listFuse >= 1 && listFuse <= 6 ? listFuse : 7; }

int MatchFuseOption(const TStringList& items, int listFuse, const TFuseWords& fuse, int romBlank) {
  TFuseMasks m = FuseListMasks(items, romBlank);
  int want1 = fuse[FuseWordOf(listFuse)] & m.Mask1;
  int want2 = listFuse == 1 ? fuse[2] & m.Mask2 : 0;
  for (size_t i = 0; i < items.size(); ++i) {
    TFuseItemValue v = FuseItemValue(items[i]);
    if ((v.V1 & m.Mask1) != want1) continue;
    if (v.TwoPart && (v.V2 & m.Mask2) != want2) continue;
    return static_cast<int>(i);
  }
  return -1;
}

void SelectFuseOptions(std::array<TFuseSlot, TFuseEditFM::SlotCount>& slots, const TListFuseWords& listFuse,
                       const TFuseWords& fuse, int romBlank) {
  for (TFuseSlot& slot : slots) {
    if (slot.Tag == 0 || slot.List.Items.empty()) continue;
    int match = MatchFuseOption(slot.List.Items, listFuse[slot.Tag], fuse, romBlank);
    if (match >= 0) slot.List.ItemIndex = match;
  }
}

TFuseWords BuildFuseWords(const std::array<TFuseSlot, TFuseEditFM::SlotCount>& slots, const TListFuseWords& listFuse,
                          const TFuseBlankWords& fuseBlank) {
  TFuseWords words{};
  for (int k = 1; k <= 7; ++k) words[k] = fuseBlank[k];
  for (const TFuseSlot& slot : slots) {
    if (slot.Tag == 0 || !slot.List.Visible) continue;
    std::string item = slot.List.Text();
    if (item.empty()) continue;
    TFuseItemValue v = FuseItemValue(item);
    int word = listFuse[slot.Tag];
    if (v.TwoPart) {
      // Two-part values only mean something on word 1 (with word 2 beside it).
      if (word == 1) {
        words[1] &= v.V1;
        words[2] &= v.V2;
      }
    } else {
      words[FuseWordOf(word)] &= v.V1;
    }
  }
  return words;
}

std::string DecToBinary(int value, int width) {
  switch (width) {
    case 2:
    case 4:
    case 5:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
      break;
    default:
      width = 14;
  }
  std::string bits(width, '0');
  unsigned u = static_cast<unsigned>(value);
  for (int i = 0; i < width; ++i)
    if (u & (1u << i)) bits[width - 1 - i] = '1';
  return bits;
}

std::string FillIdFront(const std::string& id, int maxLength) {
  if (static_cast<int>(id.size()) >= maxLength) return id;
  return std::string(maxLength - id.size(), 'F') + id;
}

std::string FillIdEnd(const std::string& id, int maxLength) {
  if (static_cast<int>(id.size()) >= maxLength) return id;
  return id + std::string(maxLength - id.size(), 'F');
}
