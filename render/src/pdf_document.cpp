#include "pdf_document.h"

#include <cstdio>
#include <new>

namespace zrender {
namespace {

// What waits before it is handed on, and what zlib is given at once.
constexpr size_t kPiece = size_t(256) << 10;
// zlib's level: the content streams are long, repetitive text, where the
// fast levels take most of what there is to take in a fraction of the
// default's time (the 10 MB benchmark picture: 17 MB at level 2, 13 MB
// at the default level in more than twice the time).
constexpr int kLevel = 2;

}  // namespace

PdfDocument::PdfDocument(std::function<bool(const char *, size_t)> write, uint64_t maxBytes)
    : write_(std::move(write)), maxBytes_(maxBytes) {
    if (deflateInit(&zlib_, kLevel) != Z_OK) throw std::bad_alloc();
    zlibReady_ = true;
    // The binary comment tells file transfers that the document is not text.
    Raw("%PDF-1.7\n%\xB5\xED\xAE\xFB\n");
}

PdfDocument::~PdfDocument() {
    if (zlibReady_) deflateEnd(&zlib_);
}

int PdfDocument::Reserve() {
    offsets_.push_back(0);
    return int(offsets_.size());
}

void PdfDocument::Raw(std::string_view bytes) {
    if (!ok_) return;
    if (maxBytes_ != 0 && offset_ + bytes.size() > maxBytes_) {
        overflowed_ = true;
        ok_ = false;
        return;
    }
    waiting_.append(bytes);
    offset_ += bytes.size();
    if (waiting_.size() >= kPiece) Drain();
}

void PdfDocument::Drain() {
    if (ok_ && !waiting_.empty() && !write_(waiting_.data(), waiting_.size())) ok_ = false;
    waiting_.clear();
}

void PdfDocument::Object(int number, std::string_view body) {
    if (number < 1 || size_t(number) > offsets_.size()) return;
    offsets_[size_t(number) - 1] = offset_;
    char head[32];
    std::snprintf(head, sizeof head, "%d 0 obj\n", number);
    Raw(head);
    Raw(body);
    Raw("\nendobj\n");
}

void PdfDocument::BeginStream(int number, std::string_view entries) {
    if (number < 1 || size_t(number) > offsets_.size()) return;
    offsets_[size_t(number) - 1] = offset_;
    stream_ = Reserve();  // its length
    Raw(std::to_string(number) + " 0 obj\n<<");
    Raw(entries);
    Raw(" /Filter /FlateDecode /Length " + std::to_string(stream_) + " 0 R >>\nstream\n");
    streamStart_ = offset_;
    deflateReset(&zlib_);
}

void PdfDocument::Deflate(const char *data, size_t size, int flush) {
    char out[64 << 10];
    zlib_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    zlib_.avail_in = uInt(size);
    do {
        zlib_.next_out = reinterpret_cast<Bytef *>(out);
        zlib_.avail_out = sizeof out;
        const int status = deflate(&zlib_, flush);
        if (status == Z_STREAM_ERROR) {
            ok_ = false;
            return;
        }
        Raw(std::string_view(out, sizeof out - zlib_.avail_out));
    } while (zlib_.avail_out == 0 || (flush == Z_FINISH && zlib_.avail_in > 0));
}

void PdfDocument::StreamData(std::string_view data) {
    while (!data.empty() && ok_) {
        const size_t take = data.size() < kPiece ? data.size() : kPiece;
        Deflate(data.data(), take, Z_NO_FLUSH);
        data.remove_prefix(take);
    }
}

void PdfDocument::EndStream() {
    Deflate(nullptr, 0, Z_FINISH);
    const uint64_t length = offset_ - streamStart_;
    Raw("\nendstream\nendobj\n");
    Object(stream_, std::to_string(length));
    stream_ = 0;
}

bool PdfDocument::Finish(int catalog, int info) {
    const uint64_t xref = offset_;
    std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[24];
    for (const uint64_t at : offsets_) {
        if (at == 0) ok_ = false;  // an object reserved and never written
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(at));
        table += entry;
        if (table.size() >= kPiece) {
            Raw(table);
            table.clear();
        }
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(catalog) + " 0 R";
    if (info > 0) table += " /Info " + std::to_string(info) + " 0 R";
    table += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    Raw(table);
    Drain();
    return ok_;
}

}  // namespace zrender
