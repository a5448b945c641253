// Every import entry point on every corpus picture, as a Windows host runs
// them: the picture comes back as a real enhanced metafile with the box of
// the picture frame, whichever way the GDF data was handed over, and the
// setup-and-import family reports to the host's callback what the golden
// trace says.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host.h"
#include "support/gdf_writer.h"

namespace {

constexpr DWORD kEmfSignature = 0x464D4520;  // " EMF"

struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The frame the golden trace sets (else its window), rounded as the drawing
// library hands the box to the host.
Box BoxOfTrace(const std::vector<std::string> &trace) {
    Box box;
    bool haveWindow = false;
    for (const std::string &line : trace) {
        const bool frame = line.rfind("DlSetPictureFrame ", 0) == 0;
        const bool window = line.rfind("DlSetWindow ", 0) == 0;
        if (!frame && !(window && !haveWindow)) continue;
        std::istringstream fields(line.substr(line.find(' ') + 1));
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        fields >> x0 >> y0 >> x1 >> y1;
        box = {int32_t(std::llround(x0)), int32_t(std::llround(y0)), int32_t(std::llround(x1)),
               int32_t(std::llround(y1))};
        haveWindow = true;
        if (frame) break;
    }
    return box;
}

std::vector<std::string> StatusAndResultLines(const std::vector<std::string> &trace) {
    std::vector<std::string> lines;
    for (const std::string &line : trace) {
        if (line.rfind("Status ", 0) == 0 || line.rfind("Result ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// A movable global memory block holding the GDF data, as a host hands it over.
class DataBlock {
public:
    explicit DataBlock(const std::vector<uint8_t> &bytes) : handle_(GlobalAlloc(GMEM_MOVEABLE, bytes.size())) {
        if (void *data = handle_ != nullptr ? GlobalLock(handle_) : nullptr) {
            std::memcpy(data, bytes.data(), bytes.size());
            GlobalUnlock(handle_);
        }
    }
    ~DataBlock() {
        if (handle_ != nullptr) GlobalFree(handle_);
    }
    DataBlock(const DataBlock &) = delete;
    DataBlock &operator=(const DataBlock &) = delete;
    HGLOBAL Handle() const { return handle_; }

private:
    HGLOBAL handle_;
};

void ExpectEnhancedMetafile(const PictureResult &picture, std::vector<uint8_t> *bytes) {
    ASSERT_NE(picture.metafile, nullptr);
    EXPECT_EQ(GetObjectType(picture.metafile), DWORD(OBJ_ENHMETAFILE));
    *bytes = wh::MetafileBytes(picture.metafile);
    ASSERT_GE(bytes->size(), sizeof(ENHMETAHEADER));
    ENHMETAHEADER header{};
    std::memcpy(&header, bytes->data(), sizeof header);
    EXPECT_EQ(header.iType, DWORD(EMR_HEADER));
    EXPECT_EQ(header.dSignature, kEmfSignature);
    EXPECT_EQ(header.nBytes, bytes->size());
}

void ExpectBox(const PictureResult &picture, const Box &box) {
    EXPECT_EQ(picture.left, box.left);
    EXPECT_EQ(picture.top, box.top);
    EXPECT_EQ(picture.right, box.right);
    EXPECT_EQ(picture.bottom, box.bottom);
}

class CorpusImportTest : public ::testing::TestWithParam<std::string> {
protected:
    std::string Gdf() const { return wh::CorpusFolder() + GetParam() + ".gdf"; }
    std::vector<std::string> Trace() const { return wh::ReadLines(wh::CorpusFolder() + GetParam() + ".trace"); }
};

TEST_P(CorpusImportTest, EveryImportEntryGivesTheSameEnhancedMetafile) {
    const wh::FilterExports &filter = wh::Filter::Get().Exports();
    const std::vector<std::string> trace = Trace();
    const Box box = BoxOfTrace(trace);
    const int32_t larger = std::max(std::abs(box.right - box.left), std::abs(box.bottom - box.top));
    const std::vector<uint8_t> gdf = wh::ReadBytes(Gdf());
    wh::TempFolder temp;
    wh::TempFileFolder tempFiles(temp.Path());

    // From the file, without an option block.
    wh::OwnedPicture fromFile;
    HostFileRecord record = wh::FileRecord(Gdf());
    ASSERT_EQ(filter.ImportGR(0, &record, &fromFile.picture, nullptr), 0);
    std::vector<uint8_t> expected;
    ExpectEnhancedMetafile(fromFile.picture, &expected);
    ExpectBox(fromFile.picture, box);
    EXPECT_EQ(fromFile.picture.unitsPerInch, larger / 5);  // the corpus frames are whole fifths

    // From a global memory block with an empty file name.
    {
        SCOPED_TRACE("ImportGR from a memory block");
        DataBlock data(gdf);
        HostFileRecord memory{};
        memory.dataHandle = data.Handle();
        wh::OwnedPicture host;
        ASSERT_EQ(filter.ImportGR(0, &memory, &host.picture, nullptr), 0);
        std::vector<uint8_t> bytes;
        ExpectEnhancedMetafile(host.picture, &bytes);
        EXPECT_EQ(bytes, expected);
        ExpectBox(host.picture, box);
        EXPECT_EQ(GlobalSize(data.Handle()), gdf.size());
        EXPECT_EQ(GlobalFlags(data.Handle()) & GMEM_LOCKCOUNT, 0u);
    }

    // From the host's own data, with an option block made by GetFilterInfo.
    void *optionBlock = nullptr;
    ASSERT_EQ(filter.GetFilterInfo(0, 0, &optionBlock, 0), 2);
    ASSERT_NE(optionBlock, nullptr);
    {
        SCOPED_TRACE("ImportCB from host data");
        DlHostData hostData{gdf.data(), int32_t(gdf.size())};
        HostFileRecord named = wh::FileRecord("host picture");
        wh::OwnedPicture host;
        ASSERT_EQ(filter.ImportCB(0, &named, &host.picture, optionBlock, 0, &hostData), 0);
        std::vector<uint8_t> bytes;
        ExpectEnhancedMetafile(host.picture, &bytes);
        EXPECT_EQ(bytes, expected);
    }
    {
        SCOPED_TRACE("ImportEmbeddedGR");
        // The record ImportCB left in the option block names host data that
        // is gone: the embedded import starts from a fresh block.
        void *freshBlock = nullptr;
        ASSERT_EQ(filter.GetFilterInfo(0, 0, &freshBlock, 0), 2);
        wh::OwnedPicture host;
        EXPECT_EQ(filter.ImportEmbeddedGR(0, &record, &host.picture, freshBlock, 0, nullptr), 0);
        std::vector<uint8_t> bytes;
        ExpectEnhancedMetafile(host.picture, &bytes);
        EXPECT_EQ(bytes, expected);
        ExpectBox(host.picture, box);
        EXPECT_EQ(host.picture.unitsPerInch, larger / 5);  // the library's, not the embedded default
        EXPECT_EQ(GlobalFree(freshBlock), nullptr);
    }
    EXPECT_EQ(GlobalFree(optionBlock), nullptr);
    EXPECT_EQ(wh::FilesIn(temp.Path()), std::vector<std::string>());
}

// The Windows build draws and reports call for call what the golden trace
// holds; the host's own log of its callback agrees with the capture.
TEST_P(CorpusImportTest, TheSetupFamilyTracesTheGoldenTrace) {
    wh::TempFolder temp;
    wh::TempFileFolder tempFiles(temp.Path());
    const wh::SetupImport run = wh::RunSetupImport(Gdf());
    const std::vector<std::string> golden = Trace();
    ASSERT_EQ(run.trace.size(), golden.size());
    for (size_t i = 0; i < golden.size(); ++i) {
        if (run.trace[i] != golden[i]) {
            ADD_FAILURE() << "line " << i + 1 << " differs:\n  windows: " << run.trace[i] << "\n  golden:  " << golden[i];
            break;
        }
    }
    std::vector<std::string> lines = run.status.lines;
    lines.push_back("Result " + std::to_string(run.result));
    EXPECT_EQ(lines, StatusAndResultLines(golden));
    // Beside the pictures, for a diff by hand.
    const std::string folder = ZARED_PICTURE_DIR;
    CreateDirectoryA(folder.c_str(), nullptr);
    std::ofstream out(folder + "\\" + GetParam() + ".trace", std::ios::binary);
    for (const std::string &line : run.trace) out << line << '\n';
    EXPECT_EQ(run.destroyResult, 0);
    const Box box = BoxOfTrace(Trace());
    ExpectBox(run.picture, box);
    // The library's units per inch, through ImportFile too (the corpus frames are whole fifths).
    EXPECT_EQ(run.picture.unitsPerInch, std::max(std::abs(box.right - box.left), std::abs(box.bottom - box.top)) / 5);
    wh::OwnedPicture owned;
    owned.picture = run.picture;
    EXPECT_EQ(GetObjectType(run.picture.metafile), DWORD(OBJ_ENHMETAFILE));
    EXPECT_EQ(wh::FilesIn(temp.Path()), std::vector<std::string>());
}

std::string CaseName(const ::testing::TestParamInfo<std::string> &info) {
    std::string name = info.param;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// A host that places the picture by its box gets the metafile's shape and
// size: the box keeps the frame's proportions and, at its units per inch,
// spans the header's frame, for integer and float pictures, small frames
// and large ones.
TEST(PictureBox, AHostSizingByTheBoxGetsTheMetafilesShape) {
    const wh::FilterExports &filter = wh::Filter::Get().Exports();
    const struct {
        bool floats;
        double x0, y0, x1, y1;
    } cases[] = {
        {false, 0, 0, 1000, 750}, {false, 0, 0, 1001, 750}, {false, 0, 0, 3, 2},
        {false, -32000, -1000, 32000, 1000}, {true, -1, -1.5, 11, 1.5}, {true, 0, 0, 0.004, 0.003},
        {true, 0, 0, 1e9, 2.5e8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.x1 - c.x0) + " x " + std::to_string(c.y1 - c.y0) +
                     (c.floats ? " float" : " integer"));
        zt::GdfWriter gdf(c.floats);
        gdf.Header(c.x0, c.y0, c.x1, c.y1);
        gdf.Raw({0x00, 0x00, 0x00});
        DataBlock data(gdf.Bytes());
        HostFileRecord memory{};
        memory.dataHandle = data.Handle();
        wh::OwnedPicture host;
        ASSERT_EQ(filter.ImportGR(0, &memory, &host.picture, nullptr), 0);
        const PictureResult &p = host.picture;
        ASSERT_GT(p.unitsPerInch, 0);
        ENHMETAHEADER header{};
        ASSERT_EQ(GetEnhMetaFileHeader(static_cast<HENHMETAFILE>(p.metafile), sizeof header, &header), sizeof header);
        // The header's frame is inclusive, in hundredths of a millimetre.
        const double wide = (header.rclFrame.right - header.rclFrame.left + 1) / 2540.0,
                     high = (header.rclFrame.bottom - header.rclFrame.top + 1) / 2540.0;
        const double boxWide = std::abs(double(p.right) - p.left) / p.unitsPerInch,
                     boxHigh = std::abs(double(p.bottom) - p.top) / p.unitsPerInch;
        EXPECT_NEAR(std::max(boxWide, boxHigh), 5, 0.005 * 5);
        EXPECT_NEAR(boxWide, wide, 0.005 * wide);
        EXPECT_NEAR(boxHigh, high, 0.005 * high);
        const double aspect = (c.x1 - c.x0) / (c.y1 - c.y0);
        EXPECT_NEAR(boxWide / boxHigh, aspect, 0.005 * aspect);
        // The box lies where the frame does, in its units.
        const double unit = std::abs(double(p.right) - p.left) / (c.x1 - c.x0);
        EXPECT_NEAR(p.left / unit, c.x0, 1 / unit + 1e-9 * std::abs(c.x0));
        EXPECT_NEAR(p.bottom / unit, c.y1, 1 / unit + 1e-9 * std::abs(c.y1));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusImportTest, ::testing::ValuesIn(wh::CorpusPictures()), CaseName);

}  // namespace
