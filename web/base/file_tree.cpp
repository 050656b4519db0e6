#include "web/base/file_tree.hpp"

#include <algorithm>

namespace web {
namespace {

/// The byte as it sorts in tree order: '/' below every other byte.
unsigned tree_rank(char c) { return c == '/' ? 0u : static_cast<unsigned char>(c) + 1u; }

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += len;
    }
    return true;
}

}  // namespace

bool FileTree::valid_name(std::string_view name) {
    if (!valid_utf8(name)) return false;
    if (name == ".") return true;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view segment = name.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool FileTree::tree_order_less(std::string_view a, std::string_view b) {
    // The first byte that differs decides, as the ranks differ exactly where the bytes do.
    const auto [in_a, in_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (in_b == b.end()) return false;
    return in_a == a.end() || tree_rank(*in_a) < tree_rank(*in_b);
}

std::optional<FileTree> FileTree::sub(std::string_view dir) const {
    if (!valid_name(dir)) return std::nullopt;
    if (dir == ".") return *this;
    return FileTree(files_, prefix_ + std::string(dir) + "/");
}

std::optional<FileTree::Entry> FileTree::open(std::string_view name) const {
    if (!valid_name(name)) return std::nullopt;
    std::string full = prefix_;
    if (name != ".") full += name;
    if (full.empty()) return Entry{.is_directory = true, .bytes = {}};
    // The first file at or after `full` in tree order is the file itself, or the first
    // file inside the directory `full` when there is such a directory.
    auto it = std::lower_bound(files_.begin(), files_.end(), full,
                               [](const EmbeddedFile& f, const std::string& key) { return tree_order_less(f.path, key); });
    if (it == files_.end()) return std::nullopt;
    if (it->path == full) return Entry{.is_directory = false, .bytes = it->bytes};
    if (full.back() != '/') full += '/';
    if (it->path.starts_with(full)) return Entry{.is_directory = true, .bytes = {}};
    return std::nullopt;
}

void FileTree::for_each_file(const std::function<void(std::string_view, std::string_view)>& visit) const {
    for (const EmbeddedFile& f : files_)
        if (f.path.starts_with(prefix_)) visit(f.path.substr(prefix_.size()), f.bytes);
}

}  // namespace web
