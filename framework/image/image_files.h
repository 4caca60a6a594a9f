// Image files: loading a file into the current image, saving the current image in one of
// five formats, the encoder lookup by MIME type and the extension rule of saved names.
// File names are UTF-8. The codecs are platform/image_codec.h.
#pragma once
#include <string>
#include <string_view>

namespace platform {
struct ImageEncoder;
}

// Save formats by index.
constexpr int KVR_FORMAT_BMP = 0;
constexpr int KVR_FORMAT_JPEG = 1;
constexpr int KVR_FORMAT_GIF = 2;
constexpr int KVR_FORMAT_PNG = 3;
constexpr int KVR_FORMAT_TIFF = 4;
constexpr int KVR_FORMAT_COUNT = 5;

constexpr int jpeg_quality = 100;

// Draws the file at (x, y) of the current image at its own size, clipped; transparent
// parts leave the pixels beneath. An 8-bit image takes the file's palette into entries
// 0..n-1 and receives nearest palette colours. 0 drawn, 1 no readable image, 2 the
// current slot is free.
int KVR_LoadImage(const char* name, int x, int y);
// Writes the top-left width x height pixels of the current image under name plus the
// format's extension (AppendExtension). 0 written, 1 the encoder failed, 2 width or
// height is 0, 3 the current slot is free.
int KVR_SaveImage(int format, const char* name, int width, int height);

// The extension a save in the format adds (".bmp", ".jpg", ...), or nullptr.
const char* SaveFormatExtension(int format);

// The encoder whose MIME type is exactly this, or nullptr.
const platform::ImageEncoder* FindEncoder(std::string_view mime_type);
// The name with ext appended unless it already ends in ext, whatever the letter case.
std::string AppendExtension(std::string_view name, std::string_view ext);
