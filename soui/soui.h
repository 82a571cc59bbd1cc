// The window toolkit, header by header (each header documents its part):
//
//   app.h            SApplication: resource providers, UI definition
//                    ("uidef:xml_init": font, string/colour/skin tables,
//                    style classes, default class per control kind), the
//                    named-id table, the object factory, the main window
//   res_provider.h   IResProvider ("TYPE:NAME", case-insensitive),
//                    SResProviderMem
//   res_provider_pe.h  SResProviderPE over a module's resource table
//   render.h         render factory (cairo), image decoder
//                    "imgdecoder-gdip" (gdk-pixbuf), bitmaps, render target
//   skin.h           image lists (1/3/4/8 states, per scale), frames with
//                    margins, tiling; the skin pool
//   swnd_container.h what a control needs from outside: the UI tables
//                    (IUiResources) and its host (ISwndContainer)
//   window.h         SWindow: attributes, layout (absolute, hbox, vbox,
//                    sizes -1/-2, show/display, extend), painting, control
//                    messages, events, timers, focus, capture
//   controls.h       text, img, imgbtn, button, progress, panel, caption
//   event.h          EventCmd, EventLButtonUp, EventSwndMouseHover
//   native_wnd.h     SNativeWnd (window messages, send/post)
//   native_window.h  the window-system window under it: GTK toplevels
//                    (gtk_window.h) or offscreen image surfaces
//                    (offscreen_window.h)
//   host_wnd.h       SHostWnd (layout host, event map, timeline, scale),
//                    SHostDialog (DoModal/EndDialog)
//   tip_layout.h     the look of controls' tool tips
//   timeline.h       ITimelineHandler (10 ms frames while registered)
//   dpi.h            DPI rules, SDpiHandler<T>, ResizeForScale
//   modal_loop.h     the nested loop of modal dialogs
//   message_box.h    SMessageBox (platform MessageBoxW in GUI programs)
//   swnd_types.h     geometry and window-message numbers
//
// Layout files: <SOUI title= width= height= translucent= appWnd=> <root>
// controls... </root></SOUI>; a control's attributes are listed in
// window.h and in its class.

#ifndef SOUI_SOUI_H_
#define SOUI_SOUI_H_

#include "soui/app.h"
#include "soui/controls.h"
#include "soui/dpi.h"
#include "soui/host_wnd.h"
#include "soui/message_box.h"
#include "soui/res_provider.h"
#include "soui/res_provider_pe.h"
#include "soui/window.h"

#endif  // SOUI_SOUI_H_
