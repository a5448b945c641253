// The kernel, user and GDI services the filter and the drawing library use,
// with their Win32 names and argument lists. On Windows the real services take
// their place; elsewhere this library provides them. All handles live in one
// table inside this library, shared by the host, the filter and the drawing
// library.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
// The services of ours that Windows lacks (the option utility, the memory
// limit) live in pqmut.dll.
#if defined(ZP_BUILDING_OPTUTIL)
#define ZP_API __declspec(dllexport)
#else
#define ZP_API __declspec(dllimport)
#endif
#else

#define ZP_API __attribute__((visibility("default")))

extern "C" {

typedef int32_t LONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef int16_t SHORT;
typedef uint8_t BYTE;
typedef int BOOL;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef size_t SIZE_T;
typedef int HFILE;
typedef void *HANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HWND;
typedef HANDLE HGDIOBJ;
typedef HANDLE HENHMETAFILE;
typedef HANDLE HMETAFILE;

#define WINAPI
#define MAX_PATH 260

// Global memory.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
ZP_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
ZP_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
ZP_API void *GlobalLock(HGLOBAL block);
ZP_API BOOL GlobalUnlock(HGLOBAL block);    // nonzero while still locked
ZP_API HGLOBAL GlobalFree(HGLOBAL block);   // null on success, the handle on failure
ZP_API SIZE_T GlobalSize(HGLOBAL block);    // 0 for a handle that is not a block

// Local heap: fixed blocks, the handle is the address.
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
ZP_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
ZP_API HLOCAL LocalFree(HLOCAL block);

// Process heap.
#define HEAP_ZERO_MEMORY 0x00000008
ZP_API HANDLE GetProcessHeap(void);
ZP_API void *HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
ZP_API BOOL HeapFree(HANDLE heap, DWORD flags, void *memory);

// Profiles.
ZP_API DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue,
                                      char *returned, DWORD size, const char *fileName);

// Files.
#define OFS_MAXPATHNAME 128
typedef struct _OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT;
#define HFILE_ERROR ((HFILE)-1)
#define OF_EXIST 0x4000
ZP_API HFILE OpenFile(const char *fileName, OFSTRUCT *openBuffer, UINT style);
ZP_API DWORD GetModuleFileNameA(HMODULE module, char *fileName, DWORD size);
ZP_API UINT GetWindowsDirectoryA(char *buffer, UINT size);
ZP_API DWORD GetTempPathA(DWORD size, char *buffer);
ZP_API UINT GetTempFileNameA(const char *pathName, const char *prefix, UINT unique, char *tempFileName);

// User.
ZP_API int LoadStringA(HINSTANCE instance, UINT id, char *buffer, int bufferMax);
ZP_API int wsprintfA(char *output, const char *format, ...);
ZP_API HWND GetActiveWindow(void);

// GDI: metafile objects.
#define OBJ_METAFILE 9
#define OBJ_ENHMETAFILE 13
ZP_API DWORD GetObjectType(HGDIOBJ object);
ZP_API HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE *data);
ZP_API UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE *data);
ZP_API BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
ZP_API HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE *data);
ZP_API BOOL DeleteMetaFile(HMETAFILE metafile);

}  // extern "C"
#endif
