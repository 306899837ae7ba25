// Helpers of the drawing tests.
#include "render_fixture.h"

#include "render/font_rasterizer.h"
#include "render/text_font.h"

namespace kq::testing {

bool TextFontAvailable(AppState& app) { return app.textFont->rasterizer->Open(); }

}  // namespace kq::testing

// LeakSanitizer (sanitizer builds): fontconfig loses a few bytes of its own while it parses its
// configuration, once per process; those are not the player's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
