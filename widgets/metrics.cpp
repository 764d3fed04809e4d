#include "widgets/metrics.h"

#include <string>

#include "foundation/backends/win32/wide.h"
#include "widgets/pictures.h"

namespace widgets {

int SystemDpi() {
  static const int dpi = [] {
    WindowDc screen(nullptr);
    const int value = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return value > 0 ? value : 96;
  }();
  return dpi;
}

int Scale(int designPixels) { return MulDiv(designPixels, SystemDpi(), 96); }

HFONT FormFont(FontStyle style) {
  static UniqueHfont fonts[3];
  UniqueHfont& font = fonts[static_cast<int>(style)];
  if (!font) {
    LOGFONTW lf{};
    lf.lfHeight = -Scale(11);
    lf.lfWeight = style == FontStyle::Bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = style == FontStyle::Underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    wcscpy(lf.lfFaceName, L"Tahoma");
    font.reset(CreateFontIndirectW(&lf));
  }
  // Without a font the controls would fall back to the bitmap System font;
  // the stock GUI font at least looks like the rest of Windows.
  return font ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

SIZE FormTextExtent(const std::string& text, FontStyle style) {
  // A memory DC like the screen's: the same metrics without asking the
  // window system for a DC each time. Kept until exit; GUI thread only.
  static const HDC measuring = CreateCompatibleDC(nullptr);
  SIZE size{};
  if (!measuring) return size;
  SelectObjectGuard font(measuring, FormFont(style));
  const std::wstring wide = found::Widen(text);
  GetTextExtentPoint32W(measuring, wide.c_str(), static_cast<int>(wide.size()), &size);
  return size;
}

int FormTextWidth(const char* text, FontStyle style) { return static_cast<int>(FormTextExtent(text, style).cx); }

}  // namespace widgets
