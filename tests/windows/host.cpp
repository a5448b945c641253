/*
 * Gives the tests a host's view of the filter: one shared instance of the module is loaded and its
 * functions are bound by name, and the helpers run imports through those pointers and collect what
 * comes back. RunSetupImport ties the parts together, passing a StatusLog as callback data so that
 * RecordStatus can log each call and also place it in the drawing capture. Problems are reported
 * with ADD_FAILURE rather than thrown, so a helper goes on or returns an empty value, and the
 * caller must cope with that.
 */
#include "host.h"

#include "zrecording/capture.h"
#include "zplayers/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace wh {

// The ordinals jump from 9 to 101 and 109, so they can't be worked out from the index.
const ExportName kExports[11] = {
    {"GetFilterInfo", 1}, {"ImportGR", 2},     {"GetFilterPref", 3}, {"ImportEmbeddedGR", 4},
    {"CreateSetup", 5},   {"ImportCB", 6},     {"DestroySetup", 7},  {"EditSetup", 8},
    {"EscapeSetup", 9},   {"ImportFile", 101}, {"KRVGetFilterVersion", 109},
};

namespace {

// The pointer type is deduced from the field, so the declaration in the header alone fixes
// signature and calling convention; the cast can't detect a mismatch.
template <class Function>
void Resolve(HMODULE module, const char *name, Function &function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    if (function == nullptr) ADD_FAILURE() << "no export " << name;
}

// The source folder: ZARED_SOURCE_DIR in the environment (a copy of the tree
// on a Windows machine), else where the build was made.
std::string SourceFolder() {
    char buffer[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("ZARED_SOURCE_DIR", buffer, MAX_PATH);
    // The call returns 0 for an unset variable and the needed buffer size for one that doesn't
    // fit, so a 300-character value gives 301 and the built-in folder is used.
    std::string folder = length > 0 && length < MAX_PATH ? std::string(buffer) : std::string(ZARED_SOURCE_DIR);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

}  // namespace

// Built on the first call and kept until the program ends; the module is never unloaded, so the
// function pointers stay valid in every test.
Filter &Filter::Get() {
    static Filter filter;
    return filter;
}

Filter::Filter() {
    path_ = ProgramFolder() + "zared32.oro";
    module_ = LoadLibraryA(path_.c_str());
    if (module_ == nullptr) {
        ADD_FAILURE() << "LoadLibraryA(" << path_ << ") failed: " << GetLastError();
        return;
    }
    FilterExports &e = exports_;
    Resolve(module_, "GetFilterInfo", e.GetFilterInfo);
    Resolve(module_, "ImportGR", e.ImportGR);
    Resolve(module_, "GetFilterPref", e.GetFilterPref);
    Resolve(module_, "ImportEmbeddedGR", e.ImportEmbeddedGR);
    Resolve(module_, "CreateSetup", e.CreateSetup);
    Resolve(module_, "ImportCB", e.ImportCB);
    Resolve(module_, "DestroySetup", e.DestroySetup);
    Resolve(module_, "EditSetup", e.EditSetup);
    Resolve(module_, "EscapeSetup", e.EscapeSetup);
    Resolve(module_, "ImportFile", e.ImportFile);
    Resolve(module_, "KRVGetFilterVersion", e.KRVGetFilterVersion);

    // The filter brought its libraries in; the host reaches the same instances.
    HMODULE library = GetModuleHandleA("QZGDI32.DLL");
    // GetModuleHandleA finds only modules already loaded and adds no reference, so this must
    // follow the LoadLibraryA call above.
    HMODULE options = GetModuleHandleA("pqmut.dll");
    if (library == nullptr || options == nullptr) {
        ADD_FAILURE() << "the filter's libraries are not loaded";
        return;
    }
    Resolve(library, "DlCreateOptionBlock", library_.DlCreateOptionBlock);
    Resolve(library, "DlOptionRequest", library_.DlOptionRequest);
    Resolve(library, "DlBeginImportStatus", library_.DlBeginImportStatus);
    Resolve(library, "DlEndImportStatus", library_.DlEndImportStatus);
    Resolve(library, "DlDefaultCallback", library_.DlDefaultCallback);
    Resolve(options, "UTSetOption", options_.UTSetOption);
    Resolve(options, "UTClearOptions", options_.UTClearOptions);
}

std::string ProgramFolder() {
    char name[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, name, MAX_PATH);
    // A return of MAX_PATH means the name was cut off; it is dropped, and the function then
    // returns an empty folder.
    std::string path(name, length < MAX_PATH ? length : 0);
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CorpusFolder() { return SourceFolder() + "tests\\corpus\\"; }

// The pattern is appended directly, so the folder must end with a separator. A missing folder
// gives an empty list, just like an empty one.
std::vector<std::string> FilesIn(const std::string &folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search order depends on the file system; sorting keeps the test cases in a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> CorpusPictures() {
    std::vector<std::string> pictures;
    for (const std::string &name : FilesIn(CorpusFolder())) {
        // The comparison is case-sensitive, and a bare ".gdf" is left out. "arcs.gdf" has 8
        // characters, matches from position 4 and yields "arcs".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gdf") == 0) {
            pictures.push_back(name.substr(0, name.size() - 4));
        }
    }
    return pictures;
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> ReadLines(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps the carriage return, so it is removed here: "a\r\nb\n" gives "a" and
        // "b", with no empty line at the end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TempFolder::TempFolder() {
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    static unsigned counter = 0;
    // The process id separates programs running side by side, the counter the folders within one.
    // CreateDirectoryA fails on an existing name, so a leftover folder is passed over and the next
    // number tried.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::string candidate = std::string(base) + "zared-host-" + std::to_string(GetCurrentProcessId()) +
                                      "-" + std::to_string(counter++);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) path_ = candidate + "\\";
    }
    if (path_.empty()) ADD_FAILURE() << "no temporary folder in " << base;
}

TempFolder::~TempFolder() {
    // Without this check an empty path would make FilesIn list the current directory, and its
    // files would be deleted.
    if (path_.empty()) return;
    for (const std::string &name : FilesIn(path_)) DeleteFileA((path_ + name).c_str());
    RemoveDirectoryA(path_.c_str());
}

std::string TempFolder::Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    const std::string path = path_ + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
    return path;
}

std::string TempFolder::Write(const std::string &name, const std::string &text) const {
    return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// The option's value: 8 bytes, then the folder as text.
TempFileFolder::TempFileFolder(const std::string &folder) {
    std::vector<char> value(8, 0);
    value.insert(value.end(), folder.begin(), folder.end());
    // The terminator counts in the size passed on: a folder of 5 characters makes a value of 8 + 5
    // + 1 = 14 bytes.
    value.push_back(0);
    constexpr DWORD kTempDirectoryOption = 338487;
    EXPECT_EQ(Filter::Get().Options().UTSetOption(kTempDirectoryOption, value.data(), DWORD(value.size())), 0);
}

// Declare this object after its TempFolder, so that the option is cleared before the folder is
// removed.
TempFileFolder::~TempFileFolder() { Filter::Get().Options().UTClearOptions(); }

int32_t __stdcall RecordStatus(intptr_t callbackData, int32_t kind, int32_t code, int32_t value1, int32_t value2,
                               int32_t severity, int32_t *) {
    auto *log = reinterpret_cast<StatusLog *>(callbackData);
    // Five numbers of at most 11 characters, their spaces and the word need 67 bytes with the
    // terminator, so no line is cut.
    char line[96];
    std::snprintf(line, sizeof line, "Status %d %d %d %d %d", int(kind), int(code), int(value1), int(value2),
                  int(severity));
    log->lines.push_back(line);
    if (log->capture != nullptr) DlCaptureStatus(log->capture, kind, code, value1, value2, severity);
    return log->answer;
}

SetupImport RunSetupImport(const std::string &inputName, int32_t answer, PictureResult initialPicture) {
    const FilterExports &filter = Filter::Get().Exports();
    SetupImport run;
    run.status.answer = answer;
    void *setup = filter.CreateSetup(Filter::Get().Module(), nullptr, nullptr, 0);
    if (setup == nullptr) {
        ADD_FAILURE() << "CreateSetup gave no setup";
        run.result = -1;
        return run;
    }
    qzgdi::Capture capture;
    OutputDescriptor output{};
    output.callback = RecordStatus;
    output.callbackData = reinterpret_cast<intptr_t>(&run.status);
    output.picture = initialPicture;
    if (!capture.Attach(output)) ADD_FAILURE() << "no capture of the drawing calls";
    // Set before the import, so that status calls land among the drawing calls in the order they
    // happen.
    run.status.capture = capture.handle();
    ImportRequest request{};
    request.setupHandle = setup;
    request.deviceTexts[0] = request.deviceTexts[1] = request.deviceTexts[2] = "";
    request.output = &output;
    run.result = filter.ImportFile(0, "", "", inputName.c_str(), &request);
    run.destroyResult = filter.DestroySetup(setup);
    // The metafile handle passes to the caller, who must delete it, for example through
    // OwnedPicture.
    run.picture = output.picture;
    // The capture ends with this function, so the returned log must not keep its handle.
    run.status.capture = nullptr;
    for (const qzgdi::Record &record : capture.Records()) run.trace.push_back(qzgdi::TraceLine(record));
    run.trace.push_back("Result " + std::to_string(run.result));
    return run;
}

HostFileRecord FileRecord(const std::string &name) {
    HostFileRecord record{};
    // The record starts zeroed and the last byte is never written, so a name too long is cut but
    // still terminated.
    std::strncpy(record.fileName, name.c_str(), sizeof record.fileName - 1);
    return record;
}

OwnedPicture::~OwnedPicture() {
    if (picture.metafile == nullptr) return;
    if (GetObjectType(picture.metafile) == OBJ_ENHMETAFILE) {
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(picture.metafile));
    }
}

std::vector<uint8_t> MetafileBytes(void *metafile) {
    if (metafile == nullptr || GetObjectType(metafile) != OBJ_ENHMETAFILE) return {};
    auto *handle = static_cast<HENHMETAFILE>(metafile);
    // The first call only asks for the size; the second must copy exactly that many bytes, else
    // the result is empty. The handle stays with the caller.
    const UINT size = GetEnhMetaFileBits(handle, 0, nullptr);
    std::vector<uint8_t> bytes(size);
    if (size == 0 || GetEnhMetaFileBits(handle, size, bytes.data()) != size) return {};
    return bytes;
}

}  // namespace wh
