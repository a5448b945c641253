/* GIMP 2.10 file plug-in for GDF pictures, on libzaredconvert.
 *
 * file-gdf-load opens a GDF as one layer: in interactive mode at the width,
 * height and look chosen in a small dialog, otherwise at the picture's own
 * size (5 inches across its larger side at 96 dpi) in the paper look, on a
 * white page. file-gdf-load-thumb draws it to fit a thumbnail. */
#include <stdint.h>
#include <string.h>

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <zared/zared_convert.h>

/* Registers two GIMP procedures and serves both: one opens a picture as an image, the other makes
   a thumbnail of it. GIMP calls query to learn of them and run for each call. Whichever is asked
   for, run has the library render the file to PNG in memory, decodes that into a pixbuf and wraps
   it in a one-layer image. Interactive loads and thumbnails draw twice, since the first drawing
   supplies the picture's own size, on which the dialog or the thumbnail's shape depends. A GError
   filled while drawing is turned into GIMP's error reply at the end of run. */
#define LOAD_PROC "file-gdf-load"
#define LOAD_THUMB_PROC "file-gdf-load-thumb"
#define PLUG_IN_BINARY "file-gdf"

static void query(void);
static void run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals);

/* MAIN() expands to a main function that refers to this variable by name, so it must keep its name
   and stand before the macro. The two NULLs are the optional init and quit hooks. */
const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, query, run};

MAIN()

static void query(void) {
    /* The order here is the order in which run indexes param: the load procedure finds its
       filename at param[1], the thumbnail procedure at param[0]. Change both together. */
    static const GimpParamDef load_args[] = {
        {GIMP_PDB_INT32, (gchar *)"run-mode", (gchar *)"The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
        {GIMP_PDB_STRING, (gchar *)"filename", (gchar *)"The name of the file to load"},
        {GIMP_PDB_STRING, (gchar *)"raw-filename", (gchar *)"The name of the file to load"},
    };
    static const GimpParamDef load_return_vals[] = {
        {GIMP_PDB_IMAGE, (gchar *)"image", (gchar *)"The picture, drawn"},
    };
    static const GimpParamDef thumb_args[] = {
        {GIMP_PDB_STRING, (gchar *)"filename", (gchar *)"The name of the file to load"},
        {GIMP_PDB_INT32, (gchar *)"thumb-size", (gchar *)"The thumbnail's larger side"},
    };
    static const GimpParamDef thumb_return_vals[] = {
        {GIMP_PDB_IMAGE, (gchar *)"image", (gchar *)"The thumbnail"},
        {GIMP_PDB_INT32, (gchar *)"image-width", (gchar *)"Width of the picture at its own size"},
        {GIMP_PDB_INT32, (gchar *)"image-height", (gchar *)"Height of the picture at its own size"},
    };
    gimp_install_procedure(LOAD_PROC, "Loads GDF pictures", "Draws a GDF picture into a new image", "zared",
                           "zared", "2027", "GDF picture", NULL, GIMP_PLUGIN, G_N_ELEMENTS(load_args),
                           G_N_ELEMENTS(load_return_vals), load_args, load_return_vals);
    gimp_register_file_handler_mime(LOAD_PROC, "image/x-gdf");
    /* The picture header: code 0x01 and the length of an integer or float header. */
    gimp_register_magic_load_handler(LOAD_PROC, "gdf", "", "0,short,0x010a,0,short,0x0112");
    gimp_install_procedure(LOAD_THUMB_PROC, "Loads a thumbnail of a GDF picture",
                           "Draws a GDF picture to fit a thumbnail", "zared", "zared", "2027", NULL, NULL,
                           GIMP_PLUGIN, G_N_ELEMENTS(thumb_args), G_N_ELEMENTS(thumb_return_vals), thumb_args,
                           thumb_return_vals);
    /* Ties the thumbnail procedure to the loader by name, after both have been installed. */
    gimp_register_thumbnail_loader(LOAD_PROC, LOAD_THUMB_PROC);
}

/* One side may also be 0 while the other is set, as the thumbnail path does, to leave the other
   side to the picture's shape. */
typedef struct LoadChoice {
    int width, height; /* 0 x 0: the picture's own size */
    ZaredLook look;
} LoadChoice;

/* Draws the picture as a PNG and decodes it. Null, with `error` set, when
 * nothing could be drawn; a damaged picture gives what was drawn of it. */
static GdkPixbuf *draw(const gchar *filename, const LoadChoice *choice, GError **error) {
    ZaredConvertOptions options;
    ZaredDefaultConvertOptions(&options);
    options.format = ZARED_FORMAT_PNG;
    options.width = choice->width;
    options.height = choice->height;
    options.background = 0xFFFFFFFFu;
    options.look = choice->look;
    ZaredConversion result;
    GdkPixbuf *pixbuf = NULL;
    /* A conversion that reports success but holds no bytes takes the failure branch too, where an
       empty failure text is replaced by a general one. */
    if (ZaredConvertFile(filename, &options, &result) == 0 && result.size > 0) {
        GdkPixbufLoader *decoder = gdk_pixbuf_loader_new_with_type("png", error);
        if (decoder != NULL) {
            if (gdk_pixbuf_loader_write(decoder, result.bytes, result.size, error) &&
                gdk_pixbuf_loader_close(decoder, error)) {
                pixbuf = gdk_pixbuf_loader_get_pixbuf(decoder);
                /* The decoder owns the pixbuf it returns, so a reference is taken before the
                   decoder is released. The caller of draw must unref the result. */
                if (pixbuf != NULL) g_object_ref(pixbuf);
            } else {
                /* The error is already set by the call that failed, so NULL is passed here to
                   leave it as it is. */
                gdk_pixbuf_loader_close(decoder, NULL);
            }
            g_object_unref(decoder);
        }
    } else {
        /* File names need not be in UTF-8, but messages must be, hence the conversion. */
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "Could not open '%s': %s",
                    gimp_filename_to_utf8(filename), result.failure[0] ? result.failure : "nothing could be drawn");
    }
    /* Reached on success and failure alike, and only after the decoder has finished with
       result.bytes. */
    ZaredFreeConversion(&result);
    return pixbuf;
}

/* Builds the image without taking over the pixbuf, which the caller still has to unref. The new
   layer belongs to no image's stack until it is inserted, here at the top level in position 0. */
static gint32 image_of(const gchar *filename, GdkPixbuf *pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const gint32 image = gimp_image_new(width, height, GIMP_RGB);
    gimp_image_set_filename(image, filename);
    const gint32 layer =
        gimp_layer_new_from_pixbuf(image, "Background", pixbuf, 100.0, GIMP_LAYER_MODE_NORMAL, 0.0, 1.0);
    gimp_image_insert_layer(image, layer, -1, 0);
    return image;
}

/* The dialog of interactive mode: a size (kept to the picture's shape when
 * one side changes) and the look. False when cancelled. */
typedef struct SizeDialog {
    GtkWidget *width, *height;
    /* Width divided by height: for a picture of 480 x 360 it is 1.333, so a width of 800 sets the
       height to 600. */
    double aspect;
    /* Set while one handler changes the other spin button. That change emits value-changed again,
       and without the flag the two handlers would call each other and rounding could alter the
       side the user typed. */
    gboolean updating;
} SizeDialog;

static void width_changed(GtkSpinButton *spin, SizeDialog *dialog) {
    if (dialog->updating) return;
    dialog->updating = TRUE;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog->height), gtk_spin_button_get_value(spin) / dialog->aspect);
    dialog->updating = FALSE;
}

static void height_changed(GtkSpinButton *spin, SizeDialog *dialog) {
    if (dialog->updating) return;
    dialog->updating = TRUE;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog->width), gtk_spin_button_get_value(spin) * dialog->aspect);
    dialog->updating = FALSE;
}

/* Returns the widget it was given, so that a control can be created, placed and stored in one
   expression. */
static GtkWidget *labelled(GtkWidget *box, const char *label, GtkWidget *widget) {
    GtkWidget *row = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(label), FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(row), widget, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
    return widget;
}

static gboolean ask(int natural_width, int natural_height, LoadChoice *choice) {
    /* The GUI is started only here, so non-interactive loads and thumbnails don't need a display. */
    gimp_ui_init(PLUG_IN_BINARY, FALSE);
    GtkWidget *window = gimp_dialog_new("Open GDF picture", PLUG_IN_BINARY, NULL, 0, gimp_standard_help_func,
                                        LOAD_PROC, "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, NULL);
    GtkWidget *box = gtk_vbox_new(FALSE, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(window))), box, TRUE, TRUE, 0);
    SizeDialog dialog = {NULL, NULL, (double)natural_width / natural_height, FALSE};
    /* The range also clamps values set by the handlers. At 480 x 360, a height of 16384 would need
       a width of 21845, which stops at 16384, and the shape is then no longer kept. */
    dialog.width = labelled(box, "Width (pixels):", gtk_spin_button_new_with_range(1, 16384, 1));
    dialog.height = labelled(box, "Height (pixels):", gtk_spin_button_new_with_range(1, 16384, 1));
    /* Both values are set before the handlers are connected, so that the picture's exact size is
       shown and not one side recomputed from the other. */
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.width), natural_width);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog.height), natural_height);
    /* The handlers hold a pointer to a local variable, which works because the window is destroyed
       before ask returns. */
    g_signal_connect(dialog.width, "value-changed", G_CALLBACK(width_changed), &dialog);
    g_signal_connect(dialog.height, "value-changed", G_CALLBACK(height_changed), &dialog);
    GtkWidget *look = labelled(box, "Colours:", gtk_combo_box_text_new());
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(look), "Paper: black on white");
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(look), "Screen: the colours as sent");
    gtk_combo_box_set_active(GTK_COMBO_BOX(look), 0);
    gtk_widget_show_all(window);
    const gboolean ok = gimp_dialog_run(GIMP_DIALOG(window)) == GTK_RESPONSE_OK;
    if (ok) {
        /* Read before the window is destroyed, as the widgets go with it. On cancel, choice is
           left untouched. */
        choice->width = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(dialog.width));
        choice->height = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(dialog.height));
        /* The index follows the order in which the entries were appended: 1 is the screen look,
           and anything else gives paper. */
        choice->look = gtk_combo_box_get_active(GTK_COMBO_BOX(look)) == 1 ? ZARED_LOOK_SCREEN : ZARED_LOOK_PAPER;
    }
    gtk_widget_destroy(window);
    return ok;
}

static void run(const gchar *name, gint nparams, const GimpParam *param, gint *nreturn_vals,
                GimpParam **return_vals) {
    /* Static because GIMP reads the values after run has returned. Four is the largest reply: the
       status and the thumbnail's three values. */
    static GimpParam values[4];
    *nreturn_vals = 1;
    *return_vals = values;
    values[0].type = GIMP_PDB_STATUS;
    /* Stays in place for an unknown procedure name, too few arguments or a thumbnail size of 0 or
       less. */
    values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
    /* Layer pixels are passed through GEGL buffers, so it must be initialised before image_of is
       called. */
    gegl_init(NULL, NULL);

    GError *error = NULL;
    LoadChoice choice = {0, 0, ZARED_LOOK_PAPER};
    if (strcmp(name, LOAD_PROC) == 0 && nparams >= 3) {
        const gchar *filename = param[1].data.d_string;
        GdkPixbuf *pixbuf = draw(filename, &choice, &error);
        if (pixbuf != NULL && param[0].data.d_int32 == GIMP_RUN_INTERACTIVE) {
            LoadChoice asked = choice;
            if (!ask(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), &asked)) {
                g_object_unref(pixbuf);
                values[0].data.d_status = GIMP_PDB_CANCEL;
                return;
            }
            g_object_unref(pixbuf);
            /* Drawn again even if the size was left alone, since the look may have changed. */
            pixbuf = draw(filename, &asked, &error);
        }
        if (pixbuf != NULL) {
            *nreturn_vals = 2;
            values[1].type = GIMP_PDB_IMAGE;
            values[1].data.d_image = image_of(filename, pixbuf);
            values[0].data.d_status = GIMP_PDB_SUCCESS;
            g_object_unref(pixbuf);
        }
    } else if (strcmp(name, LOAD_THUMB_PROC) == 0 && nparams >= 2) {
        const gchar *filename = param[0].data.d_string;
        const int size = param[1].data.d_int32;
        GdkPixbuf *natural = draw(filename, &choice, &error);
        if (natural != NULL && size > 0) {
            const int width = gdk_pixbuf_get_width(natural), height = gdk_pixbuf_get_height(natural);
            g_object_unref(natural);
            /* The larger side fits the thumbnail; the other follows the picture's shape. */
            choice.width = width >= height ? size : 0;
            choice.height = width >= height ? 0 : size;
            GdkPixbuf *thumbnail = draw(filename, &choice, &error);
            if (thumbnail != NULL) {
                *nreturn_vals = 4;
                values[1].type = GIMP_PDB_IMAGE;
                values[1].data.d_image = image_of(filename, thumbnail);
                values[2].type = GIMP_PDB_INT32;
                /* These are the sizes of the first drawing, not of the thumbnail: a 480 x 360
                   picture at size 128 still reports 480 and 360. */
                values[2].data.d_int32 = width;
                values[3].type = GIMP_PDB_INT32;
                values[3].data.d_int32 = height;
                values[0].data.d_status = GIMP_PDB_SUCCESS;
                g_object_unref(thumbnail);
            }
        } else if (natural != NULL) {
            g_object_unref(natural);
        }
    }
    if (error != NULL) {
        *nreturn_vals = 2;
        values[0].data.d_status = GIMP_PDB_EXECUTION_ERROR;
        values[1].type = GIMP_PDB_STRING;
        /* Copied because the error that owns the message is freed next. */
        values[1].data.d_string = g_strdup(error->message);
        g_error_free(error);
    }
}
