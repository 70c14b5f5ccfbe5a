#pragma once
// Named surfaces. Keys compare without regard to case; a later add under a key replaces the entry.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Variant.h"

namespace pv {

class DrawingSurface;

class ImageList {
public:
    // Source is a PNG or SVG file path (detected by content), or SVG bytes when it starts with "<" or is
    // gzip data. width/height 0, 0 keep the image's own size; otherwise it is rendered at that size
    // (SVG) or scaled (PNG). Returns the stored surface. Bad input raises a VbError; the list keeps
    // the previous entry then.
    std::shared_ptr<DrawingSurface> AddImage(std::string_view key, const std::string& path, int width = 0, int height = 0);
    std::shared_ptr<DrawingSurface> AddImage(std::string_view key, const char* path, int width = 0, int height = 0) {
        return AddImage(key, std::string(path ? path : ""), width, height);
    }
    std::shared_ptr<DrawingSurface> AddImageBytes(std::string_view key, const Bytes& bytes, int width = 0, int height = 0);
    // Variant form: a String is a path, Bytes are image bytes.
    std::shared_ptr<DrawingSurface> AddImage(std::string_view key, const Variant& source, int width = 0, int height = 0);
    // The image of a file as AddImage would store it, stored nowhere: safe on any thread.
    static std::shared_ptr<DrawingSurface> Load(const std::string& path, int width = 0, int height = 0);
    // Stores the surface and returns it (the same object; callers paint into it).
    std::shared_ptr<DrawingSurface> AddSurface(std::string_view key, std::shared_ptr<DrawingSurface> surface);
    // nullptr when missing.
    std::shared_ptr<DrawingSurface> Item(std::string_view key) const;
    bool Exists(std::string_view key) const;
    void Remove(std::string_view key);
    void Clear();
    int Count() const;
    std::vector<std::string> Keys() const; // as added, in key order

private:
    static std::string Lower(std::string_view key);
    mutable std::mutex mu_;
    struct Entry {
        std::string key;
        std::shared_ptr<DrawingSurface> surface;
    };
    std::map<std::string, Entry> items_;
};

} // namespace pv
