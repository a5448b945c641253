/* The platform calls a host of the filter needs around an import: a global
 * memory block for input held in memory, and the enhanced metafile it gets
 * back. On Windows these are the system's own (windows.h); elsewhere the
 * platform library libzplatform provides them with the same names and
 * arguments.
 *
 *   void *block = GlobalAlloc(ZARED_GMEM_MOVEABLE, size);
 *   memcpy(GlobalLock(block), gdf, size); GlobalUnlock(block);
 *   output.picture.metafile = block;   then ImportFile with an empty input name
 *   ...
 *   if (output.picture.metafile != block) {
 *       uint32_t bytes = GetEnhMetaFileBits(output.picture.metafile, 0, NULL);
 *       ... GetEnhMetaFileBits(output.picture.metafile, bytes, buffer) ...
 *       DeleteEnhMetaFile(output.picture.metafile);   the host owns it
 *   }
 *   GlobalFree(block);   not while a conversion reads it */
#ifndef ZARED_HOST_H
#define ZARED_HOST_H

#if defined(_WIN32)
#include <windows.h>
#define ZARED_GMEM_MOVEABLE GMEM_MOVEABLE
#else

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZARED_GMEM_MOVEABLE 0x0002
#define ZARED_GMEM_ZEROINIT 0x0040

/* A movable block of `bytes` bytes; null when there is no memory. */
void *GlobalAlloc(uint32_t flags, size_t bytes);
/* The block's address while locked (locks nest); null for a handle that is not a block. */
void *GlobalLock(void *block);
/* Non-zero while the block is still locked. */
int GlobalUnlock(void *block);
/* Null on success; the handle itself when it cannot be freed. */
void *GlobalFree(void *block);
/* With a null buffer: the metafile's size in bytes. Otherwise copies up to
 * `size` bytes into `buffer` and returns how many; 0 for a handle that is not
 * a metafile. */
uint32_t GetEnhMetaFileBits(void *metafile, uint32_t size, uint8_t *buffer);
/* Non-zero when the metafile was deleted. */
int DeleteEnhMetaFile(void *metafile);

#ifdef __cplusplus
}
#endif

#endif
#endif
