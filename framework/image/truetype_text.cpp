// The TrueType font's style and size changes (each re-creates the font from its
// description with one thing changed), its characters through platform::draw_text, and
// the UTF-8 walk of strings. Relies on the platform's fonts (platform/font.h).
#include "framework/image/truetype_text.h"

#include <cstdint>
#include <string>

#include "framework/image/drawing_state.h"
#include "framework/image/image_dc.h"
#include "framework/image/image_store.h"
#include "framework/image/text_position.h"
#include "platform/font.h"
#include "platform/utf8.h"

namespace {

bool recreate(const platform::FontDescription& description) {
  platform::destroy_font(kvr_ttfont);
  kvr_ttfont = platform::create_font(description);
  return kvr_ttfont != nullptr;
}

void change_style(uint32_t code) {
  platform::FontDescription d = TextFontDescription();
  switch (code) {
    case 1: d.italic = true; break;
    case 2: d.italic = false; break;
    case 3: d.weight = 700; break;
    case 4: d.weight = 400; break;
    case 5: d.underline = true; break;
    case 6: d.underline = false; break;
    default: return;
  }
  recreate(d);
}

// The first character of a code's bytes (most significant first, leading zero bytes
// left out) as UTF-16: one unit, or a surrogate pair.
std::u16string character_of(uint32_t code) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char byte = static_cast<char>(code >> shift);
    if (byte != 0 || !bytes.empty()) bytes += byte;
  }
  const std::u16string text = platform::utf8_to_utf16(bytes);
  size_t end = 0;
  if (!text.empty()) platform::next_character(text, end);
  return text.substr(0, end);
}

// Bytes of the UTF-8 sequence a lead byte starts (1 for every other byte).
int sequence_length(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

void KVR_TTPutChar(int code) {
  // Unsigned: a four-byte sequence is negative as an int but a character.
  const uint32_t c = static_cast<uint32_t>(code);
  if (c == '\n') {
    TextNewLine(kvr_tt_height);
    return;
  }
  if (c < 32) {
    change_style(c);
    return;
  }
  if (!kvr_ttfont) return;
  const std::u16string character = character_of(c);
  const ImageSlot& slot = kvr_images[kvr_current_image];
  // A free slot's memory context is gone: nothing is drawn, the position still moves.
  if (slot.used != 0 && slot.mem_dc && slot.mem_dc->surface) {
    PrepareSlotPixels(static_cast<unsigned>(kvr_current_image));
    platform::draw_text(*slot.mem_dc->surface, *kvr_ttfont, kvr_text_x, TextStep(kvr_text_y, 1 - kvr_tt_height),
                        character, {.colour = kvr_tttc & 0xFFFFFF});
  }
  kvr_text_x = TextStep(kvr_text_x, platform::text_width(*kvr_ttfont, character));
}

void KVR_TTPutString(const char* s) {
  while (*s) {
    const uint8_t lead = static_cast<uint8_t>(*s++);
    uint32_t code = lead;
    for (int n = sequence_length(lead) - 1; n > 0; --n) {
      const uint8_t next = static_cast<uint8_t>(*s);
      if (next == 0) return;                // cut short by the end
      if ((next & 0xC0) != 0x80) break;     // cut short: the next byte starts anew
      code = (code << 8) | next;
      ++s;
    }
    KVR_TTPutChar(static_cast<int>(code));
  }
}

int KVR_TTSetSize(int w, int height) {
  kvr_tt_width = w / 2;
  kvr_tt_height = height;
  platform::FontDescription d = TextFontDescription();
  d.width = kvr_tt_width;
  d.height = kvr_tt_height;
  return recreate(d) ? 0 : 1;
}

platform::FontDescription TextFontDescription() {
  if (kvr_ttfont) return platform::font_description(*kvr_ttfont);
  return {.face = kvr_ttfont_face, .height = kvr_tt_height, .width = kvr_tt_width};
}

int SetTextFont(const platform::FontDescription& description) {
  if (!recreate(description)) return 1;
  const platform::FontMetrics& m = platform::font_metrics(*kvr_ttfont);
  kvr_tt_height = description.height > 0 ? description.height : m.height;
  kvr_tt_width = description.width > 0 ? description.width : m.average_width;
  return 0;
}
