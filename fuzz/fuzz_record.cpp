// The record reader on any bytes: every field is read as text, number or whole
// number in an order the input chooses. A bad field must end in a FileError,
// and each read must move on, so that no file can hang a loader.

#include "core/fileerror.h"
#include "core/recordform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t plan = data[0];
    stridemark::RecordReader reader(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    // Every read takes at least one character or a separator, so more reads
    // than characters (and one past the end) would mean a read that stood still.
    for (std::size_t i = 0; i <= size; ++i) {
        if (reader.atEnd()) return 0;
        try {
            switch ((plan >> (2 * (i % 4))) & 3) {
            case 0: (void)reader.readText(); break;
            case 1: (void)reader.readNumber(); break;
            default: (void)reader.readWhole(); break;
            }
        } catch (const stridemark::FileError&) {
            return 0;
        }
    }
    std::abort();
}
