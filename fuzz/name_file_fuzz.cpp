// The names file as the program reads it at its start, from whatever stands
// at its name: a regular file (or a link to one) of at most the limit reads
// as its bytes do; anything else is refused and changes no entry.
#include <cstdint>
#include <cstdlib>

#include "app/name_store.h"
#include "planted_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlantedFile planted;
    const auto path = Plant(std::string_view(reinterpret_cast<const char*>(data), size), "VornekaApost.txt", planted);
    NameStore store;
    SetNameEntry(store, 57, u"그대로");
    const NameStore before = store;
    const NameFileOutcome outcome = ReadNameFile(store, path);
    if (ReadsAsAFile(planted.kind)) {
        NameStore expected = before;
        ReadNameBytes(expected, planted.content);
        if (outcome != NameFileOutcome::Read || store.entries != expected.entries) std::abort();
    } else if (outcome != NameFileOutcome::Refused || store.entries != before.entries) {
        std::abort();
    }
    return 0;
}
