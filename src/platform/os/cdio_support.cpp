/*
 * Reads the volume descriptor of an image that the caller has opened and still owns, and swaps
 * libcdio's log handler for one that drops each message.
 */
#include "platform/os/cdio_support.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include "platform/os/fnv_hash.h"

namespace os {

void quiet_cdio_messages() {
    cdio_log_set_handler([](cdio_log_level_t, const char*) {});
}

std::optional<std::string> volume_identifier(iso9660_t* iso) {
    char* id = nullptr;
    std::optional<std::string> label;
    if (iso9660_ifs_get_volume_id(iso, &id) && id) {
        std::string text = id;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (!text.empty()) label = std::move(text);
    }
    // libcdio allocates the identifier, so it is freed here even when it was blank.
    cdio_free(id);
    return label;
}

std::optional<std::uint32_t> volume_serial_number(iso9660_t* iso) {
    iso9660_pvd_t pvd{};
    if (!iso9660_ifs_read_pvd(iso, &pvd)) return std::nullopt;
    return fnv_hash(&pvd, sizeof pvd);
}

}  // namespace os
