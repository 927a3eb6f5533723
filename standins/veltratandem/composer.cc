// Stand-in for the outside composer library "object.composer": its nodes
// (the glyphs of a project's master column) and the handle words the
// project library calls; word 29 initialises a glyph by giving it a
// "glyph.kind" text, so that a test sees its effect in the tree.
#include "standin_library.h"

namespace {

standin_library::Library g_composer("composer", "composer");

int32_t InitGlyph(void* handle) {
  auto* node = static_cast<standin_library::NodeHandle*>(handle);
  int32_t done = 0;
  if (node != nullptr && !g_composer.Fails("word29"))
    done = Veltra_SetCString_tpss(node->iterator, nullptr, "glyph.kind", "standard");
  std::string name;
  g_composer.TraceCall(
      standin_library::Format("word29 %s -> %d", standin_library::Library::HandleName(node, name), done));
  return done;
}

struct Words {
  Words() {
    standin_library::InstallNodeWords<g_composer>();
    g_composer.SetWord(timeline_ns::kWordInitGlyph, &InitGlyph);
  }
} g_words;

}  // namespace

STANDIN_LIBRARY_PROTOCOL(g_composer)
