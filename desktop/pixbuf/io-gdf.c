/* GdkPixbuf loader for GDF pictures, on libzaredconvert.
 *
 * The bytes are gathered as they come and the picture is drawn when the last
 * of them has arrived, as a PNG on a white page in the paper look, which is
 * decoded into the pixbuf. The picture's own size (5 inches across its
 * larger side at 96 dpi) is offered to the size callback; when the caller
 * asks for another size the picture is drawn again at that size, so that it
 * is sharp rather than scaled. */
#include <stdint.h>
#include <string.h>

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <zared/zared_convert.h>

typedef struct GdfLoad {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
    GByteArray *bytes;
} GdfLoad;

static gpointer gdf_begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                               GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError **error) {
    (void)error;
    GdfLoad *load = g_new0(GdfLoad, 1);
    load->size_func = size_func;
    load->prepared_func = prepared_func;
    load->updated_func = updated_func;
    load->user_data = user_data;
    load->bytes = g_byte_array_new();
    return load;
}

static gboolean gdf_load_increment(gpointer data, const guchar *buffer, guint size, GError **error) {
    (void)error;
    GdfLoad *load = data;
    g_byte_array_append(load->bytes, buffer, size);
    return TRUE;
}

/* Draws the picture as a PNG of `width` x `height` (0 x 0: its own size). */
static gboolean gdf_convert(const GByteArray *bytes, int width, int height, ZaredConversion *result,
                            GError **error) {
    ZaredConvertOptions options;
    ZaredDefaultConvertOptions(&options);
    options.format = ZARED_FORMAT_PNG;
    options.width = width;
    options.height = height;
    options.background = 0xFFFFFFFFu; /* an opaque white page: no alpha */
    options.look = ZARED_LOOK_PAPER;
    if (ZaredConvertMemory(bytes->data, bytes->len, &options, result) == 0 && result->size > 0) return TRUE;
    /* Data that does not begin with the picture header's code 0x01 is of
     * another type; a GDF that cannot be drawn is damaged. */
    const int code = bytes->len == 0 || bytes->data[0] != 0x01 ? GDK_PIXBUF_ERROR_UNKNOWN_TYPE
                                                               : GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    g_set_error(error, GDK_PIXBUF_ERROR, code, "Cannot open the GDF picture: %s",
                result->failure[0] ? result->failure : "nothing could be drawn");
    ZaredFreeConversion(result);
    return FALSE;
}

/* The size a PNG's header gives: width and height in bytes 16 to 23. */
static gboolean png_size(const ZaredConversion *png, int *width, int *height) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png->size < 24 || memcmp(png->bytes, signature, 8) != 0) return FALSE;
    const uint8_t *p = png->bytes + 16;
    const uint32_t w = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    const uint32_t h = (uint32_t)p[4] << 24 | (uint32_t)p[5] << 16 | (uint32_t)p[6] << 8 | p[7];
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return FALSE;
    *width = (int)w;
    *height = (int)h;
    return TRUE;
}

static GdkPixbuf *decode_png(const ZaredConversion *png, GError **error) {
    GdkPixbufLoader *decoder = gdk_pixbuf_loader_new_with_type("png", error);
    if (decoder == NULL) return NULL;
    GdkPixbuf *pixbuf = NULL;
    if (gdk_pixbuf_loader_write(decoder, png->bytes, png->size, error) && gdk_pixbuf_loader_close(decoder, error)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(decoder);
        if (pixbuf != NULL) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(decoder, NULL);
    }
    g_object_unref(decoder);
    if (pixbuf == NULL && error != NULL && *error == NULL)
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "The drawn GDF picture could not be read");
    return pixbuf;
}

static GdkPixbuf *gdf_draw(GdfLoad *load, GError **error) {
    ZaredConversion natural;
    if (!gdf_convert(load->bytes, 0, 0, &natural, error)) return NULL;
    int width = 0, height = 0;
    if (!png_size(&natural, &width, &height)) {
        ZaredFreeConversion(&natural);
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "The drawn GDF picture could not be read");
        return NULL;
    }
    int asked_width = width, asked_height = height;
    if (load->size_func != NULL) load->size_func(&asked_width, &asked_height, load->user_data);
    /* A size callback that sets 0 asks only for the size, not the picture. */
    if (asked_width <= 0 || asked_height <= 0) {
        ZaredFreeConversion(&natural);
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "No picture was asked for");
        return NULL;
    }
    GdkPixbuf *pixbuf = NULL;
    if (asked_width == width && asked_height == height) {
        pixbuf = decode_png(&natural, error);
    } else {
        ZaredConversion sized;
        if (gdf_convert(load->bytes, asked_width, asked_height, &sized, error)) {
            pixbuf = decode_png(&sized, error);
            ZaredFreeConversion(&sized);
        }
    }
    ZaredFreeConversion(&natural);
    return pixbuf;
}

static gboolean gdf_stop_load(gpointer data, GError **error) {
    GdfLoad *load = data;
    GdkPixbuf *pixbuf = gdf_draw(load, error);
    if (pixbuf != NULL) {
        if (load->prepared_func != NULL) load->prepared_func(pixbuf, NULL, load->user_data);
        if (load->updated_func != NULL)
            load->updated_func(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
                               load->user_data);
        g_object_unref(pixbuf);
    }
    g_byte_array_unref(load->bytes);
    g_free(load);
    return pixbuf != NULL;
}

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule *module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat *info);

void fill_vtable(GdkPixbufModule *module) {
    module->begin_load = gdf_begin_load;
    module->stop_load = gdf_stop_load;
    module->load_increment = gdf_load_increment;
}

void fill_info(GdkPixbufFormat *info) {
    /* The picture header order: code 0x01, its length, a byte not read and
     * the coordinate format (2: integers in 10 data bytes, 4: floats in 18). */
    static GdkPixbufModulePattern signature[] = {
        {(char *)"\x01\x0a" "x\x02", (char *)"  x ", 50},
        {(char *)"\x01\x12" "x\x04", (char *)"  x ", 50},
        {NULL, NULL, 0},
    };
    static gchar *mime_types[] = {(gchar *)"image/x-gdf", NULL};
    static gchar *extensions[] = {(gchar *)"gdf", NULL};
    info->name = (gchar *)"gdf";
    info->signature = signature;
    info->description = (gchar *)"GDF picture";
    info->mime_types = mime_types;
    info->extensions = extensions;
    info->flags = GDK_PIXBUF_FORMAT_SCALABLE | GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = (gchar *)"other";
}
