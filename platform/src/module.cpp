// Module registrations: each loaded module that registers gets an instance
// handle in the handle table, carrying its file path and its string table.
#include "handle_table.h"
#include "text.h"
#include "zplatform/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zp {
namespace {

struct ModuleInstance final : Object {
    static constexpr Kind kKind = Kind::Module;
    Kind kind() const override { return kKind; }

    std::string path;
    // Copied, so the strings stay valid whatever the module does with its own.
    std::vector<std::pair<UINT, std::string>> strings;
};

std::string programPath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// The module's file, with links and relative parts resolved where possible.
std::string moduleFilePath(const void *addressInModule) {
#ifdef __EMSCRIPTEN__
    // WebAssembly has one module and no loader to ask: its name is fixed.
    return addressInModule != nullptr ? "/zared32.oro" : "";
#else
    Dl_info info{};
    link_map *map = nullptr;
    if (addressInModule == nullptr ||
        ::dladdr1(addressInModule, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0)
        return {};
    // The program itself has no name in the loader's list; its name as started
    // may be relative to a folder left long ago.
    if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0')) return programPath();
    if (info.dli_fname == nullptr || info.dli_fname[0] == '\0') return {};
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved) != nullptr) return resolved;
    return info.dli_fname;
#endif
}

}  // namespace
}  // namespace zp

using zp::ModuleInstance;

extern "C" {

HINSTANCE ZpRegisterModule(const void *addressInModule, const ZpStringEntry *strings, size_t stringCount) {
    return zp::guarded(HINSTANCE(nullptr), [&]() -> HINSTANCE {
        auto module = std::make_unique<ModuleInstance>();
        module->path = zp::moduleFilePath(addressInModule);
        if (module->path.empty()) return nullptr;
        if (strings != nullptr) {
            for (size_t i = 0; i < stringCount; ++i)
                module->strings.emplace_back(strings[i].id, strings[i].text != nullptr ? strings[i].text : "");
        }
        return zp::withTable([&](zp::HandleTable &table) { return table.insert(std::move(module)); });
    });
}

void ZpUnregisterModule(HINSTANCE instance) {
    zp::guarded([&] {
        zp::withTable([&](zp::HandleTable &table) { table.remove(instance, zp::Kind::Module); });
    });
}

DWORD GetModuleFileNameA(HMODULE module, char *fileName, DWORD size) {
    return zp::guarded(DWORD(0), [&]() -> DWORD {
        if (fileName == nullptr || size == 0) return 0;
        std::string path;
        if (module == nullptr) {
            path = zp::programPath();
        } else {
            const bool known = zp::withTable([&](zp::HandleTable &table) {
                const ModuleInstance *found = table.find<ModuleInstance>(module);
                if (found != nullptr) path = found->path;
                return found != nullptr;
            });
            if (!known) {
                fileName[0] = '\0';
                return 0;
            }
        }
        return DWORD(zp::copyCut(path, fileName, size));
    });
}

int LoadStringA(HINSTANCE instance, UINT id, char *buffer, int bufferMax) {
    return zp::guarded(0, [&]() -> int {
        if (buffer == nullptr || bufferMax <= 0) return 0;
        return zp::withTable([&](zp::HandleTable &table) -> int {
            const ModuleInstance *found = table.find<ModuleInstance>(instance);
            if (found != nullptr)
                for (const auto &[stringId, text] : found->strings)
                    if (stringId == id) return int(zp::copyCut(text, buffer, size_t(bufferMax)));
            buffer[0] = '\0';
            return 0;
        });
    });
}

}  // extern "C"
