// What the Windows test host needs to act as a host of the filter: the
// filter loaded with LoadLibraryA and its exports found with GetProcAddress,
// the drawing library's host functions, the corpus, a private temporary
// folder and a status callback that records every call.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qzgdi/dl.h"
#include "zared/zared_records.h"

namespace wh {

// The exports of zared32.oro, each __stdcall as the module defines it.
struct FilterExports {
    int16_t(__stdcall *GetFilterInfo)(intptr_t, intptr_t, void **, intptr_t);
    int16_t(__stdcall *ImportGR)(intptr_t, HostFileRecord *, PictureResult *, void *);
    void(__stdcall *GetFilterPref)(intptr_t, void *, void *, intptr_t);
    int32_t(__stdcall *ImportEmbeddedGR)(intptr_t, HostFileRecord *, PictureResult *, void *, int32_t,
                                         const char *);
    void *(__stdcall *CreateSetup)(void *, const char *, const char *, int32_t);
    int16_t(__stdcall *ImportCB)(intptr_t, HostFileRecord *, PictureResult *, void *, int32_t, void *);
    int32_t(__stdcall *DestroySetup)(void *);
    int32_t(__stdcall *EditSetup)(intptr_t, intptr_t, intptr_t);
    int32_t(__stdcall *EscapeSetup)(void *, int32_t, int32_t, void *, void *, int32_t);
    int32_t(__stdcall *ImportFile)(int32_t, const char *, const char *, const char *, ImportRequest *);
    int32_t(__stdcall *KRVGetFilterVersion)(void);
};

struct ExportName {
    const char *name;
    WORD ordinal;
};
// Every export of the module with its ordinal, in the order of FilterExports.
extern const ExportName kExports[11];

// The drawing library's functions a host uses beside the filter.
struct LibraryExports {
    void *(__stdcall *DlCreateOptionBlock)(int32_t, int32_t, int32_t, int32_t);
    int32_t(__stdcall *DlOptionRequest)(void *, int32_t, int32_t, const void *, void *, int32_t);
    intptr_t(__stdcall *DlBeginImportStatus)(void *, const char *, const char *, int32_t, int32_t, int32_t);
    int16_t(__stdcall *DlEndImportStatus)(intptr_t);
    StatusCallback DlDefaultCallback;
};

// The option utility's functions: the test host points the filter's
// temporary files at a folder of its own.
struct OptionExports {
    LONG(__stdcall *UTSetOption)(DWORD, const void *, DWORD);
    void(__stdcall *UTClearOptions)(void);
};

// The filter, loaded once for the whole program, and its exports.
class Filter {
public:
    static Filter &Get();
    HMODULE Module() const { return module_; }
    std::string Path() const { return path_; }
    const FilterExports &Exports() const { return exports_; }
    const LibraryExports &Library() const { return library_; }
    const OptionExports &Options() const { return options_; }

private:
    Filter();
    HMODULE module_ = nullptr;
    std::string path_;
    FilterExports exports_{};
    LibraryExports library_{};
    OptionExports options_{};
};

// The folder of the running program, with a backslash at the end.
std::string ProgramFolder();
// tests/corpus as a Windows path, with a backslash at the end.
std::string CorpusFolder();
// The corpus pictures' names without ".gdf" ("arcs", "areas", ...).
std::vector<std::string> CorpusPictures();
std::vector<uint8_t> ReadBytes(const std::string &path);
std::vector<std::string> ReadLines(const std::string &path);
// The names of the files in `folder` (without "." and "..").
std::vector<std::string> FilesIn(const std::string &folder);

// A new empty folder, removed with its files at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    // With a backslash at the end.
    const std::string &Path() const { return path_; }
    std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) const;
    std::string Write(const std::string &name, const std::string &text) const;

private:
    std::string path_;
};

// Points the filter's temporary attribute files at `folder` through the
// option utility while it lives; the system's temporary folder afterwards.
class TempFileFolder {
public:
    explicit TempFileFolder(const std::string &folder);
    ~TempFileFolder();
    TempFileFolder(const TempFileFolder &) = delete;
    TempFileFolder &operator=(const TempFileFolder &) = delete;
};

// A status callback of the host that writes each call as a trace line
// ("Status KIND CODE V1 V2 SEVERITY"), adds it to the capture of the drawing
// calls when there is one, and answers as it is told.
struct StatusLog {
    std::vector<std::string> lines;
    DlCapture capture = nullptr;
    // The answer to every call: 1 asks to stop at the next progress call and
    // confirms the stop.
    int32_t answer = 0;
};
int32_t __stdcall RecordStatus(intptr_t callbackData, int32_t kind, int32_t code, int32_t value1, int32_t value2,
                               int32_t severity, int32_t *messageArguments);

// One run of the setup-and-import family as gdfconv runs it: CreateSetup
// without profile, ImportFile with RecordStatus and a capture of the drawing
// library attached to the output, DestroySetup.
struct SetupImport {
    int32_t result = 0;
    int32_t destroyResult = 0;
    StatusLog status;
    PictureResult picture{};
    // The text of `gdfconv --format trace`: the drawing calls and the status
    // callback calls in the order they happened, then "Result R".
    std::vector<std::string> trace;
};
SetupImport RunSetupImport(const std::string &inputName, int32_t answer = 0,
                           PictureResult initialPicture = {});

HostFileRecord FileRecord(const std::string &name);

// Deletes a picture's metafile at the end of a test.
struct OwnedPicture {
    PictureResult picture{};
    OwnedPicture() = default;
    ~OwnedPicture();
    OwnedPicture(const OwnedPicture &) = delete;
    OwnedPicture &operator=(const OwnedPicture &) = delete;
};

// The bytes of an enhanced metafile (GetEnhMetaFileBits); empty for anything else.
std::vector<uint8_t> MetafileBytes(void *metafile);

}  // namespace wh
