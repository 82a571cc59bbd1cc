#include "components/webview/caret_im_context.h"

namespace webview {

namespace {

struct CaretImContext {
  WebKitInputMethodContext parent;
  mbRect caret;
};

struct CaretImContextClass {
  WebKitInputMethodContextClass parent_class;
};

GType caret_im_context_get_type();

G_DEFINE_TYPE(CaretImContext,
              caret_im_context,
              WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

void NotifyCursorArea(WebKitInputMethodContext* context,
                      int x,
                      int y,
                      int width,
                      int height) {
  auto* self = reinterpret_cast<CaretImContext*>(context);
  self->caret = mbRect{x, y, width, height};
}

void NotifyFocusOut(WebKitInputMethodContext* context) {
  reinterpret_cast<CaretImContext*>(context)->caret = mbRect{};
}

void caret_im_context_init(CaretImContext* self) {
  self->caret = mbRect{};
}

void caret_im_context_class_init(CaretImContextClass* klass) {
  klass->parent_class.notify_cursor_area = NotifyCursorArea;
  klass->parent_class.notify_focus_out = NotifyFocusOut;
}

}  // namespace

WebKitInputMethodContext* CreateCaretImContext() {
  return WEBKIT_INPUT_METHOD_CONTEXT(
      g_object_new(caret_im_context_get_type(), nullptr));
}

mbRect GetCaretRect(WebKitInputMethodContext* context) {
  if (!context)
    return mbRect{};
  return reinterpret_cast<CaretImContext*>(context)->caret;
}

}  // namespace webview
