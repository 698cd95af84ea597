// The UI library's one entry point, lv2ui_descriptor, and the entries of the descriptor and the
// idle interface. Each runs inside a guard, as the plug-in's entries do, with the same fault
// log: a fault gives the interface's neutral answer and the host goes on. The scope of the
// plug-in's own code around each (shield/entry_scope.h) lets a teardown that the host asks for
// from inside one of the editor's requests wait until that request has returned.
#include "lv2_shell/guarded_entry.h"
#include "lv2_shell/uris.h"
#include "lv2_ui/lv2_ui.h"
#include "shield/entry_scope.h"

#include <cstring>
#include <new>

namespace tavren::lv2 {

namespace {

Lv2Ui* ui(LV2UI_Handle handle) {
    return static_cast<Lv2Ui*>(handle);
}

const void* feature(const LV2_Feature* const* features, const char* uri) {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    Lv2Ui* made = nullptr;
    const shield::EntryScope scope;
    guardedEntry("UiInstantiate", [&] {
        if (pluginUri == nullptr || std::strcmp(pluginUri, kPluginUri) != 0 || widget == nullptr)
            return;
        UiHostLink link;
        link.write = write;
        link.controller = controller;
        link.map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
        link.resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
        link.touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
        // The parent's data is the X window itself, which may be any number, 0 aside.
        void* parent = const_cast<void*>(feature(features, LV2_UI__parent));
        if (link.map == nullptr || link.map->map == nullptr || parent == nullptr) return;
        made = new (std::nothrow) Lv2Ui(link);
        if (made == nullptr) return;
        if (!made->open(parent)) {
            delete made;
            made = nullptr;
            return;
        }
        *widget = made->widget();
    });
    return made;
}

void cleanup(LV2UI_Handle handle) {
    if (handle == nullptr) return;
    const shield::EntryScope scope;
    guardedEntry("UiCleanup", [&] { delete ui(handle); });
}

void portEvent(LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format,
               const void* buffer) {
    if (handle == nullptr) return;
    const shield::EntryScope scope;
    guardedEntry("UiPortEvent", [&] { ui(handle)->portEvent(port, size, format, buffer); });
}

// 0 keeps the UI running; after a fault too, so that one bad event does not close the editor.
int idle(LV2UI_Handle handle) {
    if (handle == nullptr) return 1;
    bool open = true;
    const shield::EntryScope scope;
    guardedEntry("UiIdle", [&] { open = ui(handle)->idle(); });
    return open ? 0 : 1;
}

const LV2UI_Idle_Interface kIdleInterface = {idle};

const void* extensionData(const char* uri) {
    const void* data = nullptr;
    guardedEntry("UiExtensionData", [&] {
        if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0) data = &kIdleInterface;
    });
    return data;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

} // namespace tavren::lv2

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor*
lv2ui_descriptor(std::uint32_t index) {
    return index == 0 ? &tavren::lv2::kDescriptor : nullptr;
}
