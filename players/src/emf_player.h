// The EMF player's backend: draws what the picture walker hands it as EMF
// records. Logical units are the pixels of a 1200 dpi reference device, y
// running down the page; the walker's device units (y up) are mapped onto
// that page here, so the metafile needs no mapping mode of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emf_writer.h"
#include "zplayers/backend.h"

namespace qzgdi::emf {

class Player final : public style::Backend {
public:
    // `page`: the page colour, in place of the look's own.
    explicit Player(std::optional<style::Color> page = std::nullopt) : pageColor_(page) {}
    // The page, in logical units, that a (normalised) window is drawn on.
    static PointL PageFor(const Rect &window);
    void Begin(const style::PictureFrame &frame) override;
    void Clip(const Rect &clip) override;
    void Path(const style::PathItem &item) override;
    void Text(const style::TextItem &item) override;
    void Image(const style::ImageItem &item) override;
    void End() override;

    // The finished metafile; empty before End.
    std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

private:
    // Graphics state that the records have set, so that unchanged values are
    // not written again. Reset whenever a RESTOREDC brings back older values.
    struct DcState {
        std::optional<std::string> pen, brush, font; // descriptions of the selected objects
        uint32_t penHandle = 0, brushHandle = 0, fontHandle = 0;
        std::optional<uint32_t> rop2, bkMode, bkColor, textColor, textAlign;
    };

    PointL ToLogical(DlPoint p) const;
    int32_t LengthToLogical(double deviceLength) const;
    RectL LogicalBounds(const std::vector<PointL> &points) const;
    std::vector<PointL> Figure(const style::Figure &figure) const;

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
    // The world transform that stretches text by `stretch` along its
    // baseline about `reference` and turns it onto the baseline.
    void SetTextTransform(PointL reference, DlPoint baseDir, double stretch);
    // Selects stock objects and deletes every object of ours.
    void ReleaseObjects();
    // Selects `stock`, or a new object whose record `create` writes with the
    // handle it is given, in place of the object in `handle`, deleting that.
    void Replace(uint32_t &handle, uint32_t stock, const std::function<void(uint32_t)> &create);

    void Polyline(const std::vector<PointL> &points);
    // Many figures in one record (or a few): open lines, or filled polygons.
    void PolyPoly(const std::vector<std::vector<PointL>> &figures, bool polygons);
    void FillGeometry(const style::Fill &fill, const std::vector<style::Figure> &figures);

    Writer writer_;
    DcState dc_;
    style::PageMapping mapping_;
    style::PictureFrame frame_;
    Rect clip_;  // device units
    PointL page_; // page size in logical units
    std::optional<style::Color> pageColor_;
    style::UpscaleBudget upscaleBudget_;
    std::vector<uint8_t> bytes_;
};

// 0x00BBGGRR.
inline uint32_t ColorRef(style::Color c) { return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16; }

}  // namespace qzgdi::emf
