#pragma once
// Which DOS emulator's rules the board runs under: they differ in how a configuration's mount
// lines read and in the names DOS shows.

namespace names {

enum class Emulator { dosbox_074, dosbox_staging_082, dosbox_staging, dosbox_x };

}  // namespace names
