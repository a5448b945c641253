/*
 * Helpers that let the setup tests load the module under a file name of their choice and look into
 * the blocks it makes. ModuleCopy copies and loads the module and looks up its two setup
 * functions, SetupHandle::Block copies a block out of its handle, and OwnProfileName works out the
 * profile name that belongs to the running module. Failures are reported to the running test and
 * leave an object that can still be used.
 */
#include "setup_fixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "entry/module.h"

using namespace zared;

namespace setup_test {

namespace fs = std::filesystem;

ModuleCopy::ModuleCopy(const std::string &path) {
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    fs::copy_file(ZARED_MODULE_PATH, path, fs::copy_options::overwrite_existing, error);
    // The copy sets the error anew, so a folder that could not be created shows up here as a
    // failed copy.
    if (error) {
        ADD_FAILURE() << "cannot copy the module to " << path << ": " << error.message();
        return;
    }
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
        return;
    }
    api_.create = reinterpret_cast<decltype(&CreateSetup)>(dlsym(library_, "CreateSetup"));
    api_.destroy = reinterpret_cast<decltype(&DestroySetup)>(dlsym(library_, "DestroySetup"));
    if (api_.create == nullptr || api_.destroy == nullptr) {
        ADD_FAILURE() << "the module lacks its setup functions";
        dlclose(library_);
        library_ = nullptr;
        // The functions are cleared together with the library, so no pointer into unloaded code
        // remains.
        api_ = {};
    }
}

ModuleCopy::~ModuleCopy() {
    if (library_ != nullptr) dlclose(library_);
}

std::unique_ptr<SetupBlock> SetupHandle::Block() const {
    auto copy = std::make_unique<SetupBlock>();
    const void *memory = GlobalLock(handle_);
    if (memory == nullptr) {
        ADD_FAILURE() << "the setup handle cannot be locked";
        return copy;
    }
    memcpy(copy.get(), memory, sizeof(SetupBlock));
    // Unlocked before returning, so looking at a block leaves its lock count as it was.
    GlobalUnlock(handle_);
    return copy;
}

std::string OwnProfileName() {
    char name[MAX_PATH] = {};
    GetModuleFileNameA(ModuleInstance(), name, MAX_PATH);
    fs::path path(name);
    return path.replace_extension(".INI").filename().string();
}

}  // namespace setup_test
