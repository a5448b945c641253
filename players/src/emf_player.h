// The EMF player's canvas: draws what the picture walker hands it as EMF
// records. Logical units are the pixels of a 1200 dpi reference device, y
// running down the page; the walker's device units (y up) are mapped onto
// that page here, so the metafile needs no mapping mode of its own.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "emf_logical.h"
#include "emf_writer.h"
#include "zplayers/canvas.h"
#include "zplayers/emf.h"

namespace qzgdi::emf {

class Player final : public style::Canvas {
public:
    // `page`: the page colour, in place of the look's own. The writer's
    // mode, stream and header as for Writer.
    explicit Player(std::optional<style::Color> page = std::nullopt, Writer::Mode mode = Writer::Mode::Memory,
                    std::ostream *stream = nullptr, const uint8_t *header = nullptr)
        : writer_(mode, stream, header), pageColor_(page) {}
    // The page, in logical units, that a (normalised) window is drawn on.
    static PointL PageFor(const Rect &window);
    void Begin(const style::PictureFrame &frame) override;
    void Clip(const Rect &clip) override;
    void Path(const style::PathItem &item) override;
    void Text(const style::TextItem &item) override;
    void Image(const style::ImageItem &item) override;
    void End() override;

    // The picture's name, for the header (before Begin).
    void Describe(std::string_view name) { writer_.Describe(name); }
    // Runs of dots drawn as polygons before the later shadings go as rows.
    void SetDotRunBudget(size_t runs) { dotRunBudget_ = runs; }
    // Text drawn as the outlines these give (none: text records).
    void SetGlyphOutlines(GlyphOutlines outlines) { glyphOutlines_ = std::move(outlines); }
    // An item drawn with underpaint, as overpaint, and the clip it was drawn in.
    struct Underpainted {
        std::variant<style::PathItem, style::TextItem, style::ImageItem> item;
        Rect clip;
    };
    // The underpainted items of the picture, in their order: Begin draws
    // them over the page, the last lowest, and the walk's own underpainted
    // items are passed over then. Underpaint has no raster operation: going
    // beneath is where it is drawn.
    void DrawBeneath(std::vector<Underpainted> items) { beneath_ = std::move(items), underpaintFirst_ = true; }

    // End ran and the whole metafile was written.
    bool Finished() const { return finished_; }
    // Why not, when End ran.
    Writer::Failure failure() const { return writer_.failure(); }
    // The finished metafile (Memory); empty before End.
    std::vector<uint8_t> TakeBytes() { return finished_ ? writer_.TakeBytes() : std::vector<uint8_t>(); }
    // The header End wrote.
    const uint8_t *Header() const { return writer_.Header(); }

private:
    // What a selected pen or brush is: none known, the stock object, or a
    // colour (and width) of ours.
    struct ObjectKey {
        enum class Kind : uint8_t { Unknown, Stock, Made } kind = Kind::Unknown;
        uint32_t color = 0;
        int32_t width = 0;
        bool operator==(const ObjectKey &) const = default;
    };
    // Pens and brushes of ours kept made, to be selected again without
    // being made again: the most recently used, a few of each.
    struct MadeObject {
        ObjectKey key;
        uint32_t handle = 0;
        uint64_t lastUsed = 0;
    };
    // Selects the object of `key` from `kept`, or makes it with `make`
    // (given the handle) and keeps it, deleting the longest unused beyond a few.
    template <class Make>
    void SelectKept(std::vector<MadeObject> &kept, const ObjectKey &key, Make make);
    // Graphics state that the records have set, so that unchanged values are
    // not written again. Reset whenever a RESTOREDC brings back older values.
    struct DcState {
        ObjectKey pen, brush;
        std::optional<std::string> font; // a description of the selected font
        uint32_t fontHandle = 0;
        std::optional<uint32_t> rop2, bkMode, bkColor, textColor, textAlign;
    };
    // Figures in logical units, one after another: the scratch of a path.
    struct Figures {
        std::vector<PointL> points;
        std::vector<uint32_t> counts;
        void clear() { points.clear(), counts.clear(); }
        bool empty() const { return counts.empty(); }
        // Ends the figure begun at `from`, or drops it when it has fewer than `least` points.
        void EndFigure(size_t from, size_t least);
    };

    PointL ToLogical(DlPoint p) const { return emf::ToLogical(mapping_, p); }
    int32_t LengthToLogical(double deviceLength) const;
    // Appends the finite points of `figure`, as a figure of its own when it has two or more.
    void AddFigure(std::span<const DlPoint> figure, Figures &out) const;
    void ResetDc();

    void SetRop2(style::Mix mix);
    void SetBkMode(bool opaque, style::Color background);
    void SetTextColor(style::Color color);
    void SetTextAlign(uint32_t align);
    // Solid pens and brushes only: dashes, hatches and shadings are drawn
    // as geometry (readers scale neither styled pens nor brush patterns
    // with the picture).
    void SelectPen(const std::optional<style::Stroke> &stroke);
    void SelectBrush(const std::optional<style::Color> &color);
    // The face at its own width (lfWidth 0), turned to the item's baseline.
    void SelectFont(const style::TextItem &item);
    // The world transform that stretches the item's text by `stretch` along
    // its baseline about `reference`, slants it by its shear and turns it
    // onto the baseline.
    void SetTextTransform(PointL reference, const style::TextItem &item, double stretch);
    // The item's glyphs as filled polygons, placed as the text records place
    // them (emf_outlines.cpp); `stretch` as for SetTextTransform, `naturalEm`
    // the text's advance before it.
    void TextAsOutlines(const style::TextItem &item, double stretch, double naturalEm);
    // Selects stock objects and deletes the font; `all`: every object of ours.
    void ReleaseObjects(bool all = false);
    // Selects `selected` (a stock object or one just made) in place of the
    // object in `handle`, deleting that; `handle` becomes `made` (0: stock).
    void Replace(uint32_t &handle, uint32_t selected, uint32_t made);

    // Dot shadings past the picture's budget of runs drawn as polygons: row
    // by row, cut to the dots' columns by a clip path (emf_shading.cpp).
    bool DrawsDotRows(const style::PatternCell &cell) const;
    void FillDotRows(const style::Fill &fill, const std::vector<style::Figure> &figures, const Rect &box);
    // The rows of the cell rows marked in `alike`, all of them `bits`.
    void FillDotRowsAlike(style::Color color, uint8_t bits, const std::array<bool, 8> &alike, double dot);

    void Polyline(std::span<const PointL> points);
    void Polygon(std::span<const PointL> points);
    // Many figures in one record (or a few): open lines, or filled polygons.
    void PolyPoly(const Figures &figures, bool polygons);
    void FillGeometry(const style::Fill &fill, const std::vector<style::Figure> &figures);

    // The walk's item is drawn beneath, by Begin.
    bool Beneath(style::Mix mix) const { return underpaintFirst_ && mix == style::Mix::Underpaint; }
    void Draw(const style::PathItem &item) { Path(item); }
    void Draw(const style::TextItem &item) { Text(item); }
    void Draw(const style::ImageItem &item) { Image(item); }

    Writer writer_;
    DcState dc_;
    std::vector<Underpainted> beneath_;
    std::vector<MadeObject> pens_, brushes_;
    uint64_t objectUses_ = 0;
    bool underpaintFirst_ = false;
    style::PageMapping mapping_;
    style::PictureFrame frame_;
    Rect clip_;  // device units
    PointL page_; // page size in logical units
    std::optional<style::Color> pageColor_;
    style::UpscaleBudget upscaleBudget_;
    GlyphOutlines glyphOutlines_;
    GlyphOutline glyph_;  // scratch of TextAsOutlines
    // Kept between paths: no allocation per path.
    Figures figures_, pieces_;
    style::AreaScratch areaScratch_;
    std::vector<Rect> dots_;
    std::vector<std::array<DlPoint, 2>> hatches_;
    std::vector<DlPoint> bandPoints_;
    std::vector<uint32_t> bandCounts_;
    style::PieceList dashes_;
    // Dot runs drawn as polygons so far, and the budget for them.
    size_t dotRunsAsPolygons_ = 0, dotRunBudget_ = size_t(1) << 13;
    std::vector<style::PatternSpan> spans_;
    std::vector<RectL> regionRects_, rowRects_;
    std::vector<PointL> clipOutline_;
    bool finished_ = false;
};

// 0x00BBGGRR.
inline uint32_t ColorRef(style::Color c) { return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16; }

}  // namespace qzgdi::emf
