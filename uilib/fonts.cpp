#include "module.h"

#include <cstring>

#include "support/dpi.h"

namespace vd::ui {
namespace {

BYTE CharsetOfAnsiCodePage() {
    CHARSETINFO info = {};
    UINT codePage = GetACP();
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<DWORD_PTR>(codePage)), &info,
                             TCI_SRCCODEPAGE))
        return static_cast<BYTE>(info.ciCharset);
    switch (codePage) {
    case 932: return SHIFTJIS_CHARSET;
    case 936: return GB2312_CHARSET;
    case 950: return CHINESEBIG5_CHARSET;
    default: return DEFAULT_CHARSET;
    }
}

}  // namespace

HFONT CreateUiFont(int dpi, int points, int weight, const char* face) {
    LOGFONTA font = {};
    font.lfHeight = FontHeightOfPoints(points, dpi);
    font.lfWeight = weight;
    font.lfCharSet = CharsetOfAnsiCodePage();
    font.lfOutPrecision = OUT_STROKE_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&font);
}

}  // namespace vd::ui
