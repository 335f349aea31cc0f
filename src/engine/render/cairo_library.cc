// The cairo functions of the drawing, forwarded to the library opened on the first call
// (cairo_library.h). Hidden: they stand in for cairo inside this program only, and a program
// that links cairo itself as well (a test that makes pictures with it) keeps cairo's own calls
// inside cairo.
#define cairo_public __attribute__((visibility("hidden")))

#include "engine/render/cairo_library.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace engine::render {

namespace {

// cairo's soname has been .2 since its first stable release.
constexpr const char* kCairo = "libcairo.so.2";

// The outcome of the one attempt to open cairo. Either `handle` is set and `error` is empty, or
// `handle` is null and `error` says why; LoadCairo tests only the text and Resolve only the
// handle, so the two must stay in step.
struct Library {
  void* handle = nullptr;
  std::string error;
};

// The local static makes the first caller open the library while callers on other threads wait for
// it. A failure is kept just like a success, so there is no second attempt in the same process.
// The handle is not closed here, because the forwarders hold on to the addresses found through it.
const Library& Opened() {
  static const Library library = [] {
    Library l;
    // RTLD_NOW binds the library's function references at once, so an unresolved one fails here,
    // where it can be reported, and not in the middle of a drawing. RTLD_LOCAL keeps cairo's
    // symbols from serving libraries loaded later; lookups through the handle still find them.
    l.handle = ::dlopen(kCairo, RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) {
      // dlerror clears its message when read, so it is called once and the pointer kept. It may
      // return null, from which a std::string must not be built.
      const char* why = ::dlerror();
      l.error = std::string(kCairo) + " cannot be loaded: " + (why ? why : "not found");
    }
    return l;
  }();
  return library;
}

// A forwarder has the signature of the cairo function it stands for and no general way to report
// that the function was not found, so the process ends here. Since this does not return, Resolve
// can go on after its checks with a valid handle and address.
[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "mirabend: %s\n", why.c_str());
  std::abort();
}

// Finds one function's address; `Fn` is the pointer type taken from cairo's own declaration.
// Searching through the handle yields the library's definition and not the forwarder of the same
// name in this program, which would otherwise call itself.
template <typename Fn>
Fn Resolve(const char* name) {
  const Library& l = Opened();
  if (!l.handle) Fail(l.error);
  void* fn = ::dlsym(l.handle, name);
  // Reached when the library opened but does not export this function, so a true result from
  // LoadCairo does not rule it out.
  if (!fn) Fail(std::string(kCairo) + " has no " + name);
  return reinterpret_cast<Fn>(fn);
}

}  // namespace

// Overwrites `why` in both cases: it is empty after a success, whatever it held before.
bool LoadCairo(std::string& why) {
  why = Opened().error;
  return why.empty();
}

}  // namespace engine::render

// One line a function: its result type, name, parameters and the arguments passed on. The
// compiler holds each against cairo's own declaration.
#define MIRABEND_CAIRO(result, name, parameters, arguments)                                      \
  extern "C" result name parameters {                                                           \
    static const auto forward = engine::render::Resolve<decltype(&::name)>(#name);               \
    return forward arguments;                                                                    \
  }

// This line becomes a cairo_create that, on its first call, resolves "cairo_create" into its own
// static pointer and then passes `target` on; later calls go straight through that pointer.
// Parameters and arguments are each wrapped in parentheses so that their commas do not split the
// macro's arguments. The arguments must repeat the parameters in order: the compiler would accept
// two swapped doubles, such as `sx` and `sy`. The same body serves void functions, since C++ lets
// them return a void expression.
MIRABEND_CAIRO(cairo_t*, cairo_create, (cairo_surface_t * target), (target))
MIRABEND_CAIRO(void, cairo_destroy, (cairo_t * cr), (cr))
MIRABEND_CAIRO(cairo_status_t, cairo_status, (cairo_t * cr), (cr))
MIRABEND_CAIRO(const char*, cairo_status_to_string, (cairo_status_t status), (status))
MIRABEND_CAIRO(void, cairo_save, (cairo_t * cr), (cr))
MIRABEND_CAIRO(void, cairo_restore, (cairo_t * cr), (cr))
MIRABEND_CAIRO(void, cairo_scale, (cairo_t * cr, double sx, double sy), (cr, sx, sy))
MIRABEND_CAIRO(void, cairo_translate, (cairo_t * cr, double tx, double ty), (cr, tx, ty))
MIRABEND_CAIRO(void, cairo_move_to, (cairo_t * cr, double x, double y), (cr, x, y))
MIRABEND_CAIRO(void, cairo_line_to, (cairo_t * cr, double x, double y), (cr, x, y))
MIRABEND_CAIRO(void, cairo_rectangle, (cairo_t * cr, double x, double y, double width, double height),
               (cr, x, y, width, height))
MIRABEND_CAIRO(void, cairo_clip, (cairo_t * cr), (cr))
MIRABEND_CAIRO(void, cairo_fill, (cairo_t * cr), (cr))
MIRABEND_CAIRO(void, cairo_stroke, (cairo_t * cr), (cr))
MIRABEND_CAIRO(void, cairo_paint, (cairo_t * cr), (cr))
MIRABEND_CAIRO(void, cairo_show_page, (cairo_t * cr), (cr))
MIRABEND_CAIRO(void, cairo_set_source_rgb, (cairo_t * cr, double red, double green, double blue),
               (cr, red, green, blue))
MIRABEND_CAIRO(void, cairo_set_source_surface, (cairo_t * cr, cairo_surface_t* surface, double x, double y),
               (cr, surface, x, y))
MIRABEND_CAIRO(void, cairo_set_line_width, (cairo_t * cr, double width), (cr, width))
MIRABEND_CAIRO(void, cairo_set_line_cap, (cairo_t * cr, cairo_line_cap_t line_cap), (cr, line_cap))
MIRABEND_CAIRO(void, cairo_set_dash, (cairo_t * cr, const double* dashes, int num_dashes, double offset),
               (cr, dashes, num_dashes, offset))
MIRABEND_CAIRO(void, cairo_set_font_face, (cairo_t * cr, cairo_font_face_t* font_face), (cr, font_face))
MIRABEND_CAIRO(void, cairo_set_font_size, (cairo_t * cr, double size), (cr, size))
MIRABEND_CAIRO(void, cairo_show_text_glyphs,
               (cairo_t * cr, const char* utf8, int utf8_len, const cairo_glyph_t* glyphs, int num_glyphs,
                const cairo_text_cluster_t* clusters, int num_clusters, cairo_text_cluster_flags_t cluster_flags),
               (cr, utf8, utf8_len, glyphs, num_glyphs, clusters, num_clusters, cluster_flags))
MIRABEND_CAIRO(void, cairo_tag_begin, (cairo_t * cr, const char* tag_name, const char* attributes),
               (cr, tag_name, attributes))
MIRABEND_CAIRO(void, cairo_tag_end, (cairo_t * cr, const char* tag_name), (cr, tag_name))

MIRABEND_CAIRO(void, cairo_font_face_destroy, (cairo_font_face_t * font_face), (font_face))
MIRABEND_CAIRO(cairo_status_t, cairo_font_face_set_user_data,
               (cairo_font_face_t * font_face, const cairo_user_data_key_t* key, void* user_data,
                cairo_destroy_func_t destroy),
               (font_face, key, user_data, destroy))
MIRABEND_CAIRO(cairo_font_face_t*, cairo_ft_font_face_create_for_ft_face, (FT_Face face, int load_flags),
               (face, load_flags))
MIRABEND_CAIRO(void, cairo_ft_font_face_set_synthesize, (cairo_font_face_t * font_face, unsigned int synth_flags),
               (font_face, synth_flags))

MIRABEND_CAIRO(cairo_surface_t*, cairo_image_surface_create, (cairo_format_t format, int width, int height),
               (format, width, height))
MIRABEND_CAIRO(cairo_surface_t*, cairo_image_surface_create_from_png_stream,
               (cairo_read_func_t read_func, void* closure), (read_func, closure))
MIRABEND_CAIRO(int, cairo_image_surface_get_width, (cairo_surface_t * surface), (surface))
MIRABEND_CAIRO(int, cairo_image_surface_get_height, (cairo_surface_t * surface), (surface))
MIRABEND_CAIRO(void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
MIRABEND_CAIRO(void, cairo_surface_finish, (cairo_surface_t * surface), (surface))
MIRABEND_CAIRO(cairo_status_t, cairo_surface_status, (cairo_surface_t * surface), (surface))
MIRABEND_CAIRO(cairo_status_t, cairo_surface_set_mime_data,
               (cairo_surface_t * surface, const char* mime_type, const unsigned char* data, unsigned long length,
                cairo_destroy_func_t destroy, void* closure),
               (surface, mime_type, data, length, destroy, closure))

MIRABEND_CAIRO(cairo_surface_t*, cairo_pdf_surface_create_for_stream,
               (cairo_write_func_t write_func, void* closure, double width_in_points, double height_in_points),
               (write_func, closure, width_in_points, height_in_points))
MIRABEND_CAIRO(void, cairo_pdf_surface_set_metadata,
               (cairo_surface_t * surface, cairo_pdf_metadata_t metadata, const char* utf8), (surface, metadata, utf8))
MIRABEND_CAIRO(void, cairo_pdf_surface_set_size,
               (cairo_surface_t * surface, double width_in_points, double height_in_points),
               (surface, width_in_points, height_in_points))
