// The objects of a PDF document, written in order as they are made: the
// offsets of the objects are kept for the cross-reference table at the end,
// and a stream of unknown length is deflated as it comes, its length an
// object of its own written after it. Nothing of the document is held but
// a piece of its bytes on their way out.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zrender {

class PdfDocument {
public:
    // `write` takes the document's bytes in pieces and answers false once it
    // takes no more. Past `maxBytes` (0: no limit) nothing more is written
    // and Overflowed() says so.
    PdfDocument(std::function<bool(const char *, size_t)> write, uint64_t maxBytes);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // The number of an object to be written now or later.
    int Reserve();
    // Writes object `number` whole: `body` between its "obj" and "endobj".
    void Object(int number, std::string_view body);
    // Begins stream object `number`; `entries` are its dictionary's entries
    // but for its filter and length.
    void BeginStream(int number, std::string_view entries);
    // Deflates `data` into the stream begun.
    void StreamData(std::string_view data);
    // Ends the stream, and writes its length.
    void EndStream();
    // Writes the cross-reference table and the trailer; false when the
    // document could not be written whole. Every object reserved must have
    // been written.
    bool Finish(int catalog, int info);

    bool ok() const { return ok_; }
    bool Overflowed() const { return overflowed_; }

private:
    void Raw(std::string_view bytes);
    void Deflate(const char *data, size_t size, int flush);
    void Drain();

    std::function<bool(const char *, size_t)> write_;
    uint64_t maxBytes_;
    uint64_t offset_ = 0;  // of the bytes handed on and those waiting
    std::string waiting_;
    std::vector<uint64_t> offsets_;  // of object n at n - 1; 0 while not written
    z_stream zlib_{};
    bool zlibReady_ = false;
    int stream_ = 0;              // the object of the stream being written
    uint64_t streamStart_ = 0;    // the offset of its data
    bool ok_ = true, overflowed_ = false;
};

}  // namespace zrender
