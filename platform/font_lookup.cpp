// Face names to font files: the substitution list for the Windows faces the framework
// asks for, then fontconfig. A face that is missing falls back to monospace with one
// warning on stderr, so a wrong name never leaves the program without text.
#include "platform/x11/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "utf8.h"

namespace platform::fonts {
namespace {

// Face names compare after folding full-width ASCII and the ideographic space to ASCII
// and upper case to lower, so "ＭＳ ゴシック" and "MS ゴシック" name one face.
std::string normalised(std::string_view face) {
  std::u16string units = utf8_to_utf16(face);
  for (char16_t& u : units) {
    if (u >= 0xFF01 && u <= 0xFF5E) u = static_cast<char16_t>(u - 0xFEE0);
    if (u == 0x3000) u = u' ';
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
  }
  return utf16_to_utf8(units);
}

struct Substitution {
  const char* face;  // normalised
  const char* family;
};

// Windows faces and the installed family that stands in for each. Faces not listed go
// to fontconfig as they are (it knows its own aliases, such as Arial or Courier).
constexpr Substitution substitutions[] = {
    {"ms gothic", "IPAGothic"},          {"ms ゴシック", "IPAGothic"},
    {"terminal", "IPAGothic"},           {"fixedsys", "IPAGothic"},
    {"ms pgothic", "IPAPGothic"},        {"ms pゴシック", "IPAPGothic"},
    {"ms ui gothic", "IPAPGothic"},      {"ms shell dlg", "IPAPGothic"},
    {"ms shell dlg 2", "IPAPGothic"},    {"meiryo", "IPAPGothic"},
    {"メイリオ", "IPAPGothic"},          {"meiryo ui", "IPAPGothic"},
    {"ms mincho", "IPAMincho"},          {"ms 明朝", "IPAMincho"},
    {"ms pmincho", "IPAPMincho"},        {"ms p明朝", "IPAPMincho"},
};

constexpr const char* default_family = "IPAGothic";

struct Match {
  FontFile file;
  std::vector<std::string> families;  // every name of the matched family, localised ones too
};

std::once_flag fontconfig_started;

std::optional<Match> match(const char* family, int weight, bool italic) {
  std::call_once(fontconfig_started, [] { FcInit(); });
  FcPattern* pattern = FcPatternCreate();
  if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return std::nullopt;

  std::optional<Match> out;
  FcChar8* path = nullptr;
  if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
    out.emplace();
    out->file.path = reinterpret_cast<const char*>(path);
    int index = 0;
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    out->file.index = index;
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(found, FC_FAMILY, k, &name) == FcResultMatch; ++k)
      out->families.emplace_back(reinterpret_cast<const char*>(name));
    out->file.family = out->families.empty() ? std::string() : out->families.front();
  }
  FcPatternDestroy(found);
  return out;
}

bool names_family(const Match& m, const std::string& family) {
  for (const std::string& name : m.families)
    if (normalised(name) == normalised(family)) return true;
  return false;
}

void warn_once(const std::string& face, const std::string& replacement) {
  static std::mutex mutex;
  static std::set<std::string> warned;
  std::lock_guard lock(mutex);
  if (!warned.insert(normalised(face)).second) return;
  std::fprintf(stderr, "platform: font \"%s\" is not installed; using \"%s\" instead\n",
               face.c_str(), replacement.c_str());
}

}  // namespace

std::optional<FontFile> find_font_file(std::string_view face, int weight, bool italic) {
  std::string family = face.empty() ? default_family : std::string(face);
  std::string key = normalised(family);
  for (const Substitution& s : substitutions)
    if (key == s.face) family = s.family;

  std::optional<Match> found = match(family.c_str(), weight, italic);
  if (found && names_family(*found, family)) return found->file;
  // fontconfig answers every name; when its answer is no more than its default face, the
  // name was not installed and had no alias.
  std::optional<Match> fallback_default = match(nullptr, weight, italic);
  if (found && fallback_default && found->file.family != fallback_default->file.family)
    return found->file;

  std::optional<Match> monospace = match("monospace", weight, italic);
  if (!monospace) return std::nullopt;
  warn_once(std::string(face.empty() ? family : face), monospace->file.family);
  return monospace->file;
}

}  // namespace platform::fonts

namespace platform {

std::vector<std::string> font_families(std::string_view language) {
  std::call_once(fonts::fontconfig_started, [] { FcInit(); });
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcLangSet* languages = FcLangSetCreate();
  FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(std::string(language).c_str()));
  FcPatternAddLangSet(pattern, FC_LANG, languages);
  FcLangSetDestroy(languages);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::set<std::string> families;
  for (int i = 0; found && i < found->nfont; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(found->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
      families.emplace(reinterpret_cast<const char*>(name));
  }
  if (found) FcFontSetDestroy(found);
  return {families.begin(), families.end()};
}

}  // namespace platform
