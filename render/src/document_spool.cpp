// Cairo's PostScript surface keeps a page's content in a tmpfile() and
// writes it into the document only when the document ends: for a long
// picture almost all of the time goes there, out of the walker's reach. The
// tmpfile() of this program is therefore our own: a file without a name in
// TMPDIR, whose writes fail once the drawing's stop (set on that thread by
// DocumentStopScope) answers true or the document's bytes pass its limit,
// so that Cairo gives up at the next write.
// Elsewhere tmpfile() behaves as the C library's does.
#include "document_spool.h"

#if defined(__GLIBC__)

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

namespace zrender {
namespace {

thread_local DocumentStopScope *threadScope = nullptr;

struct Spool {
    int fd;
    DocumentStopScope *scope; // null: made outside a drawing
    uint64_t written = 0;
};

ssize_t ReadSpool(void *cookie, char *data, size_t size) {
    for (;;) {
        const ssize_t got = ::read(static_cast<Spool *>(cookie)->fd, data, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

ssize_t WriteSpool(void *cookie, const char *data, size_t size) {
    Spool &spool = *static_cast<Spool *>(cookie);
    if (spool.scope != nullptr) {
        const uint64_t most = spool.scope->maxBytes();
        if (most != 0 && size > most - std::min(spool.written, most)) {
            spool.scope->NoteOverflow();
            errno = EFBIG;
            return -1;
        }
        const auto &stop = spool.scope->stop();
        if (stop && stop()) {
            errno = ECANCELED;
            return -1;
        }
        spool.written += size;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(spool.fd, data + done, size - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? ssize_t(done) : -1;
        }
        done += size_t(written);
    }
    return ssize_t(done);
}

int SeekSpool(void *cookie, off64_t *position, int whence) {
    const off64_t at = ::lseek64(static_cast<Spool *>(cookie)->fd, *position, whence);
    if (at < 0) return -1;
    *position = at;
    return 0;
}

int CloseSpool(void *cookie) {
    const auto *spool = static_cast<Spool *>(cookie);
    const int closed = ::close(spool->fd);
    delete spool;
    return closed;
}

// A file of ours that no name leads to (named and unlinked at once where the
// file system makes no unnamed ones).
int OpenUnnamed() {
    const char *given = std::getenv("TMPDIR");
    const std::string folder = given != nullptr && *given != '\0' ? given : P_tmpdir;
#if defined(O_TMPFILE)
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
#endif
    std::string name = folder + "/cairo-page-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

DocumentStopScope::DocumentStopScope(const std::function<bool()> &stop, uint64_t maxBytes)
    : stop_(stop), maxBytes_(maxBytes), previous_(threadScope) {
    threadScope = this;
}

DocumentStopScope::~DocumentStopScope() { threadScope = previous_; }

}  // namespace zrender

extern "C" __attribute__((visibility("default"))) FILE *tmpfile(void) {
    const int fd = zrender::OpenUnnamed();
    if (fd < 0) return nullptr;
    auto *spool = new (std::nothrow) zrender::Spool{fd, zrender::threadScope};
    if (spool == nullptr) {
        ::close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    const cookie_io_functions_t functions{zrender::ReadSpool, zrender::WriteSpool, zrender::SeekSpool,
                                          zrender::CloseSpool};
    FILE *file = fopencookie(spool, "w+", functions);
    if (file == nullptr) zrender::CloseSpool(spool);
    return file;
}

#else

namespace zrender {

DocumentStopScope::DocumentStopScope(const std::function<bool()> &stop, uint64_t maxBytes)
    : stop_(stop), maxBytes_(maxBytes) {}
DocumentStopScope::~DocumentStopScope() = default;

}  // namespace zrender

#endif
