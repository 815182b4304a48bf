// Writes screenshots as PNG files (stb_image_write) and reads them back (stb_image) for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zv::desktop {

// `rgba` holds width * height pixels of 4 bytes. GL reads rows bottom-up: pass bottomUp = true to
// store them the right way up. Returns false with a message when the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              bool bottomUp, std::string& error);

// Reads a PNG as rows top-down of 4 bytes a pixel (RGBA). Returns false with a message when the file
// is missing or is not an image.
bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<std::uint8_t>& rgba,
             std::string& error);

}  // namespace zv::desktop
