// Registers the module with the platform layer when it is loaded, with its
// string table, and forgets it again when it is unloaded (the string table
// lives in the module).
#include "entry/module.h"

#if defined(_WIN32)

namespace zared {
namespace {
HINSTANCE gInstance = nullptr;
}
}  // namespace zared

// The loader hands over the instance; the string table is a resource there
// (entry/zared32.rc). Nothing else is done at load or unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void *) {
    if (reason == DLL_PROCESS_ATTACH) zared::gInstance = instance;
    return TRUE;
}

namespace zared {

#else

#include "zplatform/module.h"

namespace zared {
namespace {

const ZpStringEntry kStringTable[] = {
    {kStringModeKey, "~Mode"},
    {kStringDriverKey, "Driver"},
    {kStringColorSourceKey, "ColorTableSource"},
    {kStringFontPrefix, "Font"},
    {kStringColorPrefix, "Color"},
    {kStringFileSource, "FILE"},
    {kStringImportTitle, "GDF Import"},
};

HINSTANCE gInstance = nullptr;

struct ModuleRegistration {
    // The string table is also the address by which the module's file is found.
    ModuleRegistration() {
        gInstance = ZpRegisterModule(kStringTable, kStringTable,
                                     sizeof kStringTable / sizeof kStringTable[0]);
    }
    ~ModuleRegistration() {
        if (gInstance != nullptr) ZpUnregisterModule(gInstance);
        gInstance = nullptr;
    }
    ModuleRegistration(const ModuleRegistration &) = delete;
    ModuleRegistration &operator=(const ModuleRegistration &) = delete;
};

const ModuleRegistration gRegistration;

}  // namespace

#endif

HINSTANCE ModuleInstance() { return gInstance; }

}  // namespace zared
