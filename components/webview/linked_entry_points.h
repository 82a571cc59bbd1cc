// The web-view layer's entry points for a program that links the layer
// itself instead of loading "miniblink.dll", found by name.

#ifndef COMPONENTS_WEBVIEW_LINKED_ENTRY_POINTS_H_
#define COMPONENTS_WEBVIEW_LINKED_ENTRY_POINTS_H_

namespace webview {

// The entry point called `name` ("mbInit", ...); null for any other name.
void* FindLinkedEntryPoint(const char* name);

}  // namespace webview

#endif  // COMPONENTS_WEBVIEW_LINKED_ENTRY_POINTS_H_
