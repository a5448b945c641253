// Helpers of the setup tests: a temporary folder for profiles, a copy of the
// filter module loaded under another name, and a readable snapshot of a
// setup block.
#pragma once

#include <memory>
#include <string>

#include "setup/SetupBlock.h"
#include "support/temp_dir.h"
#include "zared/zared.h"

// The tests reach the filter's insides by their plain names.
using namespace zared;

namespace setup_test {

// A fresh folder that is removed with everything in it.
class TempDir : public zt::TempDir {
public:
    TempDir() : zt::TempDir("zared-setup") {}
};

// The setup functions of one copy of the filter.
struct SetupApi {
    decltype(&CreateSetup) create = &CreateSetup;
    decltype(&DestroySetup) destroy = &DestroySetup;
};

// The filter module copied to `path` and loaded from there.
class ModuleCopy {
public:
    explicit ModuleCopy(const std::string &path);
    ~ModuleCopy();
    ModuleCopy(const ModuleCopy &) = delete;
    ModuleCopy &operator=(const ModuleCopy &) = delete;

    bool Loaded() const { return library_ != nullptr; }
    const SetupApi &Api() const { return api_; }

private:
    void *library_ = nullptr;
    SetupApi api_;
};

// A setup handle that is destroyed with the object.
class SetupHandle {
public:
    SetupHandle(void *handle, const SetupApi &api = {}) : handle_(handle), api_(api) {}
    ~SetupHandle() {
        if (handle_ != nullptr) api_.destroy(handle_);
    }
    SetupHandle(const SetupHandle &) = delete;
    SetupHandle &operator=(const SetupHandle &) = delete;

    void *Handle() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // A copy of the block as it stands now.
    std::unique_ptr<SetupBlock> Block() const;

private:
    void *handle_;
    SetupApi api_;
};

// The profile name the filter derives from the running program's file name.
std::string OwnProfileName();

}  // namespace setup_test
