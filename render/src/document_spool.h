// The stop of a document being drawn on this thread, for the work Cairo
// does when the document ends (see document_spool.cpp).
#pragma once

#include <functional>

namespace zrender {

// While it lives, the temporary files Cairo makes on this thread stop
// taking bytes once `stop` answers true. `stop` must outlive the scope.
class DocumentStopScope {
public:
    explicit DocumentStopScope(const std::function<bool()> &stop);
    ~DocumentStopScope();
    DocumentStopScope(const DocumentStopScope &) = delete;
    DocumentStopScope &operator=(const DocumentStopScope &) = delete;

private:
    [[maybe_unused]] const std::function<bool()> *previous_ = nullptr;
};

}  // namespace zrender
