// The stop of a document being drawn on this thread, for the work Cairo
// does when the document ends (see document_spool.cpp).
#pragma once

#include <cstdint>
#include <functional>

namespace zrender {

// While it lives, the temporary files Cairo makes on this thread stop
// taking bytes once `stop` answers true, or once they hold `maxBytes` (0: no
// limit), which Overflowed() then tells. `stop` must outlive the scope.
class DocumentStopScope {
public:
    DocumentStopScope(const std::function<bool()> &stop, uint64_t maxBytes);
    ~DocumentStopScope();
    DocumentStopScope(const DocumentStopScope &) = delete;
    DocumentStopScope &operator=(const DocumentStopScope &) = delete;

    bool Overflowed() const { return overflowed_; }

    // For the files: what this scope holds them to.
    const std::function<bool()> &stop() const { return stop_; }
    uint64_t maxBytes() const { return maxBytes_; }
    void NoteOverflow() { overflowed_ = true; }

private:
    const std::function<bool()> &stop_;
    uint64_t maxBytes_;
    bool overflowed_ = false;
    [[maybe_unused]] DocumentStopScope *previous_ = nullptr;
};

}  // namespace zrender
