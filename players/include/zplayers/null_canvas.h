// A canvas that draws nothing: the fuzzers and benchmarks walk pictures
// into it to measure the filter and the walker, not a writer.
#pragma once

#include <cstddef>

#include "zplayers/canvas.h"

namespace qzgdi::style {

class NullCanvas final : public Canvas {
public:
    void Begin(const PictureFrame &) override {}
    void Clip(const Rect &) override {}
    void Path(const PathItem &item) override { items_ += item.figures.size(); }
    void Text(const TextItem &) override { ++items_; }
    void Image(const ImageItem &) override { ++items_; }
    void End() override {}
    // How many figures, texts and images were handed over.
    size_t items() const { return items_; }

private:
    size_t items_ = 0;
};

}  // namespace qzgdi::style
