// The label printer functions; they work on the context's label printer, which writes to the
// same port as the receipt printer.

#include "YbApiCall.h"
#include "YbMallocPtr.h"
#include "YbTextEncoding.h"

namespace {

// Both DrawText entries share this, and only the encoding name differs between them.
int DrawWideText(YbHandle handle, int x, int y, int fontSize, int style, const char16_t* text,
                 const char* encoding) {
    return YbWithContext(handle, 0, [&](YbPortContext& c) {
        // The text is converted only after the handle is found registered, so an unknown handle
        // gives 0 without a conversion.
        YbMallocText converted(WideToEncoding(text, encoding));
        // A conversion that yields null returns 0 and draws nothing.
        if (!converted) return 0;
        return c.labelPrinter.DrawText(x, y, fontSize, style, converted.get()) ? 1 : 0;
    });
}

}  // namespace

extern "C" {

// Like every command here, this gives 1 only when the command went out in full, and 0 for a null
// or unregistered handle.
int YbLabel_EnableLabelMode(YbHandle handle) {
    return YB_LABEL_COMMAND(handle, EnableLabelMode());
}

int YbLabel_DisableLabelMode(YbHandle handle) {
    return YB_LABEL_COMMAND(handle, DisableLabelMode());
}

int YbLabel_CalibrateLabel(YbHandle handle) {
    return YB_LABEL_COMMAND(handle, CalibrateLabel());
}

int YbLabel_FeedLabel(YbHandle handle) {
    return YB_LABEL_COMMAND(handle, FeedLabel());
}

// The five values pass unchanged in the order the method takes them.
int YbLabel_PageBegin(YbHandle handle, int x, int y, int width, int height, int rotation) {
    return YB_LABEL_COMMAND(handle, PageBegin(x, y, width, height, rotation));
}

int YbLabel_DrawTextGbk(YbHandle handle, int x, int y, int fontSize, int style,
                        const char16_t* text) {
    return DrawWideText(handle, x, y, fontSize, style, text, "GBK");
}

int YbLabel_DrawTextUtf8(YbHandle handle, int x, int y, int fontSize, int style,
                         const char16_t* text) {
    return DrawWideText(handle, x, y, fontSize, style, text, "UTF-8");
}

int YbLabel_DrawBarcode(YbHandle handle, int x, int y, int type, int height, int unitWidth,
                        int rotation, const char* data) {
    return YB_LABEL_COMMAND(handle, DrawBarcode(x, y, type, height, unitWidth, rotation, data));
}

int YbLabel_PageEnd(YbHandle handle) {
    return YB_LABEL_COMMAND(handle, PageEnd());
}

int YbLabel_PagePrint(YbHandle handle, int copies) {
    return YB_LABEL_COMMAND(handle, PagePrint(copies));
}

}  // extern "C"

// Of the label functions, EnableLabelMode, DisableLabelMode, CalibrateLabel and FeedLabel get no
// second name; each alias below runs its first name's code.
YB_SECOND_NAME(YbLabelPageBegin, YbLabel_PageBegin);
YB_SECOND_NAME(YbLabelDrawTextGbk, YbLabel_DrawTextGbk);
YB_SECOND_NAME(YbLabelDrawTextUtf8, YbLabel_DrawTextUtf8);
YB_SECOND_NAME(YbLabelDrawBarcode, YbLabel_DrawBarcode);
YB_SECOND_NAME(YbLabelPageEnd, YbLabel_PageEnd);
YB_SECOND_NAME(YbLabelPagePrint, YbLabel_PagePrint);
