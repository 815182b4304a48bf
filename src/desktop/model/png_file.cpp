/*
 * Moves RGBA pictures between memory and PNG files through the stb single-header libraries. The
 * writer checks the buffer against the dimensions, makes the parent folder, puts the rows in
 * top-down order and encodes; the reader decodes to four channels and copies the result into the
 * caller's vector. Both report failure through a false return and a message.
 */
#include "desktop/model/png_file.h"

#include <algorithm>
#include <system_error>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace zv::desktop {

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              bool bottomUp, std::string& error) {
  // A negative width wraps to a huge row here, but the width test below rejects it before row is
  // used.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  if (width <= 0 || height <= 0 || rgba.size() < row * static_cast<std::size_t>(height)) {
    error = "screenshot: no picture to write (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  // The error code is dropped on purpose: if the folder cannot be made, the write below fails and
  // reports it.
  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
  }
  // stb writes rows top-down.
  std::vector<std::uint8_t> flipped;
  const std::uint8_t* pixels = rgba.data();
  if (bottomUp) {
    flipped.resize(row * static_cast<std::size_t>(height));
    // With height 3, output row 0 copies source row 2 and row 2 copies row 0.
    for (int y = 0; y < height; ++y)
      std::copy_n(rgba.data() + row * static_cast<std::size_t>(height - 1 - y), row,
                  flipped.data() + row * static_cast<std::size_t>(y));
    pixels = flipped.data();
  }
  if (!stbi_write_png(file.string().c_str(), width, height, 4, pixels, static_cast<int>(row))) {
    error = "screenshot: cannot write " + file.string();
    return false;
  }
  return true;
}

bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<std::uint8_t>& rgba,
             std::string& error) {
  int channels = 0;
  stbi_uc* data = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
  if (!data) {
    error = file.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "not a PNG");
    return false;
  }
  // stb owns data, so the pixels are copied out before it is freed.
  rgba.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace zv::desktop
