#pragma once
// ISO 9660 images written block by block, for disks no authoring tool makes: a volume
// identifier of any bytes, a root directory of any size. Only what the program reads is
// filled in: the primary volume descriptor with its root, a terminator, the root's records.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e::raw_iso {

inline constexpr std::uint32_t block = 2048;

struct File {
    std::string name;         // as the record holds it ("LAST.TXT;1")
    std::string bytes;        // the file's contents
    bool root_again = false;  // a directory record that is the root itself, no file
};

inline void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    for (int i = 0; i < 4; ++i) b[at + 4 + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (3 - i)));
}

inline std::string record(const std::string& name, std::uint32_t extent, std::uint32_t size, bool directory) {
    const std::size_t pad = name.size() % 2 == 0 ? 1 : 0;
    std::string r(33 + name.size() + pad, '\0');
    r[0] = static_cast<char>(r.size());
    put32(r, 2, extent);
    put32(r, 10, size);
    r[25] = directory ? 2 : 0;
    r[28] = 1;  // volume sequence number
    r[32] = static_cast<char>(name.size());
    r.replace(33, name.size(), name);
    return r;
}

// Writes the image: the root directory at block 18, `directory_bytes` long (0: as long as its
// records need), its records filling each block in turn, the files' bytes after it.
inline void write(const std::filesystem::path& image, const std::string& volume_id, const std::vector<File>& files,
                  std::uint32_t directory_bytes = 0) {
    constexpr std::uint32_t root_block = 18;
    std::vector<std::string> records;
    records.reserve(files.size());
    std::uint32_t needed = 0;
    std::uint32_t used_in_block = 0;
    const auto place = [&](std::uint32_t length) {
        if (used_in_block + length > block) {
            needed += block;
            used_in_block = 0;
        }
        used_in_block += length;
    };
    place(34);
    place(34);
    for (const File& f : files) place(static_cast<std::uint32_t>(33 + f.name.size() + (f.name.size() % 2 == 0)));
    needed += block;
    if (directory_bytes == 0) directory_bytes = needed;
    if (directory_bytes < needed) throw std::runtime_error("the records do not fit the directory");

    std::uint32_t data_block = root_block + directory_bytes / block;
    std::string directory;
    directory.reserve(directory_bytes);
    std::string in_block;
    const auto add = [&](const std::string& r) {
        if (in_block.size() + r.size() > block) {
            in_block.resize(block, '\0');
            directory += in_block;
            in_block.clear();
        }
        in_block += r;
    };
    add(record(std::string(1, '\0'), root_block, directory_bytes, true));
    add(record(std::string(1, '\1'), root_block, directory_bytes, true));
    std::string data;
    for (const File& f : files) {
        if (f.root_again) {
            add(record(f.name, root_block, directory_bytes, true));
            continue;
        }
        add(record(f.name, f.bytes.empty() ? 0 : data_block, static_cast<std::uint32_t>(f.bytes.size()), false));
        if (f.bytes.empty()) continue;
        std::string padded = f.bytes;
        padded.resize((f.bytes.size() + block - 1) / block * block, '\0');
        data += padded;
        data_block += static_cast<std::uint32_t>(padded.size() / block);
    }
    in_block.resize(block, '\0');
    directory += in_block;
    directory.resize(directory_bytes, '\0');

    std::string descriptor(block, '\0');
    descriptor.replace(0, 7,
                       "\x01"
                       "CD001\x01");
    std::string id = volume_id;
    id.resize(32, ' ');
    descriptor.replace(40, 32, id);
    put32(descriptor, 80, data_block);
    descriptor[120] = descriptor[123] = 1;  // volume set size
    descriptor[124] = descriptor[127] = 1;  // volume sequence number
    descriptor[128] = 0x00, descriptor[129] = 0x08, descriptor[130] = 0x08, descriptor[131] = 0x00;
    descriptor.replace(156, 34, record(std::string(1, '\0'), root_block, directory_bytes, true));
    descriptor[881] = 1;
    std::string terminator(block, '\0');
    terminator.replace(0, 7,
                       "\xff"
                       "CD001\x01");

    std::ofstream out(image, std::ios::binary);
    out << std::string(16 * block, '\0') << descriptor << terminator << directory << data;
    if (!out) throw std::runtime_error("cannot write " + image.string());
}

}  // namespace e2e::raw_iso
