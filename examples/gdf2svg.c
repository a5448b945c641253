/* Converts one GDF picture to SVG with the high-level interface:
 *   gdf2svg chart.gdf chart.svg
 * Problems found in the picture are printed; the picture drawn so far is
 * still written. */
#include <stdio.h>

#include <zared/zared_convert.h>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: gdf2svg INPUT.gdf OUTPUT.svg\n");
        return 2;
    }
    ZaredConvertOptions options;
    ZaredDefaultConvertOptions(&options);
    options.format = ZARED_FORMAT_SVG;
    options.width = 800;

    ZaredConversion result;
    const int failed = ZaredConvertFile(argv[1], &options, &result) != 0;
    for (int32_t i = 0; i < result.problemCount; ++i)
        fprintf(stderr, "gdf2svg: %s: %s\n", argv[1], result.problems[i].words);
    if (failed) {
        fprintf(stderr, "gdf2svg: %s: %s\n", argv[1], result.failure);
    } else {
        FILE *out = fopen(argv[2], "wb");
        if (out == NULL || fwrite(result.bytes, 1, result.size, out) != result.size || fclose(out) != 0) {
            fprintf(stderr, "gdf2svg: cannot write %s\n", argv[2]);
            ZaredFreeConversion(&result);
            return 1;
        }
    }
    ZaredFreeConversion(&result);
    ZaredReleaseCaches();
    return failed;
}
