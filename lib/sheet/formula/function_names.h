// The 503 built-in worksheet functions: their ids, canonical names, the other
// names each is accepted under, and the lookup of any accepted name. Formulas
// store canonical names; the other names are accepted only on the way in.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zorv::sheet {

// Dense ids 0..502; where an id is optional, kNoFunction (0xFFFF) means absent.
using FunctionId = std::uint16_t;
inline constexpr FunctionId kNoFunction = 0xFFFF;
inline constexpr int kFunctionCount = 503;

// Ids that other code refers to by name.
namespace fn {
inline constexpr FunctionId Sum = 0, If = 11, True = 19, False = 20, Rand = 38, RandBetween = 39,
    XLookup = 48, Index = 49, Choose = 51, Today = 83, Now = 84, Subtotal = 103, Aggregate = 153,
    RandArray = 160, Info = 288, Offset = 303, Indirect = 304, Let = 326, Lambda = 327, Map = 328,
    Reduce = 329, Scan = 330, ByRow = 331, ByCol = 332, MakeArray = 333, GroupBy = 348,
    PivotBy = 349, TrimRange = 351, GetPivotData = 352, CellInfo = 409, ToPureNumber = 502;
}

// The canonical (upper-case English) name. `id` must be a valid id.
std::string_view function_name(FunctionId id);
// The debug name of the id ("Sum", "NormDistLegacy", "GAdd").
std::string_view function_variant_name(FunctionId id);
// The other names of the id in their fixed order; empty when it has none.
std::span<const std::string_view> function_aliases(FunctionId id);
// The id whose canonical or other name the text is, ignoring case entirely
// and one leading "_xlfn."; kNoFunction when none.
FunctionId function_id_from_name(std::string_view name);

}  // namespace zorv::sheet
