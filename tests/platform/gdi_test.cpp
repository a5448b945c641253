/*
 * Exercises the metafile handles: bytes go in, a handle comes out, and the bytes can be copied
 * back until the handle is deleted. Enhanced and Windows metafiles are separate kinds, and a call
 * for one refuses the other without harming it.
 */
#include "zplatform/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Metafiles, EnhancedMetafileBytesAreKeptAndHandedBack) {
    std::vector<BYTE> bytes(300);
    // The pattern wraps at 256, so byte 9 is 63 and byte 299 is 2093 - 2048 = 45.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i * 7);
    HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    ASSERT_NE(metafile, nullptr);
    bytes[0] = 0xFF;  // the object holds its own copy
    EXPECT_EQ(GetObjectType(metafile), DWORD(OBJ_ENHMETAFILE));

    // A null buffer asks only for the size.
    EXPECT_EQ(GetEnhMetaFileBits(metafile, 0, nullptr), 300u);
    std::vector<BYTE> back(400, 0xEE);
    EXPECT_EQ(GetEnhMetaFileBits(metafile, 400, back.data()), 300u);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[299], BYTE(299 * 7));
    // A larger buffer is not touched past the 300 bytes stored.
    EXPECT_EQ(back[300], 0xEE);
    std::fill(back.begin(), back.end(), BYTE(0xEE));
    // A smaller buffer takes the first bytes, and the result is the number copied, not the full
    // size.
    EXPECT_EQ(GetEnhMetaFileBits(metafile, 10, back.data()), 10u);
    EXPECT_EQ(back[9], BYTE(63));
    EXPECT_EQ(back[10], 0xEE);

    EXPECT_EQ(DeleteMetaFile(metafile), 0);  // the other kind: refused
    EXPECT_EQ(GetObjectType(metafile), DWORD(OBJ_ENHMETAFILE));
    EXPECT_NE(DeleteEnhMetaFile(metafile), 0);
    EXPECT_EQ(GetObjectType(metafile), 0u);
    // A deleted handle is refused, not freed twice.
    EXPECT_EQ(DeleteEnhMetaFile(metafile), 0);
    EXPECT_EQ(GetEnhMetaFileBits(metafile, 0, nullptr), 0u);
}

TEST(Metafiles, WindowsMetafilesAreTheirOwnKind) {
    const BYTE bytes[18] = {1, 0, 9, 0};
    HMETAFILE metafile = SetMetaFileBitsEx(sizeof bytes, bytes);
    ASSERT_NE(metafile, nullptr);
    EXPECT_EQ(GetObjectType(metafile), DWORD(OBJ_METAFILE));
    EXPECT_EQ(GetEnhMetaFileBits(metafile, 0, nullptr), 0u);
    EXPECT_EQ(DeleteEnhMetaFile(metafile), 0);
    EXPECT_NE(DeleteMetaFile(metafile), 0);
    EXPECT_EQ(DeleteMetaFile(metafile), 0);
}

TEST(Metafiles, OtherHandlesAndEmptyInputAreNoMetafiles) {
    HGLOBAL block = GlobalAlloc(GHND, 8);
    int local = 0;
    // Null, a live memory block, a stack address and the process heap must all be turned down.
    for (HANDLE handle : {HANDLE(nullptr), block, HANDLE(&local), GetProcessHeap()}) {
        EXPECT_EQ(GetObjectType(handle), 0u);
        EXPECT_EQ(DeleteEnhMetaFile(handle), 0);
        EXPECT_EQ(DeleteMetaFile(handle), 0);
    }
    // The block kept its size, so the refused deletes did not free it.
    EXPECT_EQ(GlobalSize(block), 8u);
    GlobalFree(block);
    const BYTE one = 1;
    EXPECT_EQ(SetEnhMetaFileBits(0, &one), nullptr);
    EXPECT_EQ(SetEnhMetaFileBits(10, nullptr), nullptr);
    EXPECT_EQ(SetMetaFileBitsEx(10, nullptr), nullptr);
}

}  // namespace
