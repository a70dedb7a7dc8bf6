// Parts the readers have no model for, kept with their bytes, content type and
// everything they refer to, so the writers can put them back unchanged.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "io/package/content_types.h"
#include "io/zip/zip_reader.h"

namespace zorv::io {

struct KeptPart {
    std::string name;          // as stored in the package, no leading "/"
    std::string content_type;  // empty for a relationships part
    SharedBytes data;
};

using KeptParts = std::vector<KeptPart>;

// Appends unless a part of exactly that name is already kept (the first one stays).
void kept_parts_add(KeptParts& parts, KeptPart part);

// Keeps a part and, through its relationships, everything it refers to. True when
// the part is now or already kept; false for parts the system writes itself or
// that cannot be found or read. When `damaged` is given, a part (or its
// relationships part) that the package holds but that cannot be read stops
// the walk and its read error is put there: such a part must not be taken for
// a missing one.
bool keep_part(const ZipArchive& archive, const ContentTypes& types, std::string_view part_name, KeptParts& parts,
               std::string* damaged = nullptr);

// Used while writing a package: which kept parts are still referred to.
struct KeptPartTracker {
    const KeptParts* parts = nullptr;
    std::set<std::string> marked;
    std::unordered_map<std::string, std::size_t> index;  // built on first use: name -> position in parts
};

// True when name is a kept part (exact name), marking it and what it refers to.
bool kept_parts_mark(KeptPartTracker& tracker, std::string_view name);

}  // namespace zorv::io
