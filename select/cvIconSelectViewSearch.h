#pragma once
// The icon search of the selection view as a query: the images whose Name or Synonyms is like the
// pattern "%" + text + "%" (bound, never pasted into the SQL text; "%" and "_" in the text keep their
// wildcard meaning, ASCII letters match in either case, a missing name or synonym list never
// matches), in all styles and themes, the current style or the current theme.
#include <cstdint>
#include <string>

#include "data/modDB.h"

namespace pv {

enum class SearchScope { None, All, Style, Theme };

struct IconSearchQuery {
    int32_t StyleID = 0; // 0: any style
    int32_t ThemeID = 0; // 0: any theme
    modDB::SqlCondition Condition;
};

// The arguments of modDB::AddBaseSVGs for the search. styleID and themeID count only for the scopes
// that use them.
IconSearchQuery SearchQuery(SearchScope scope, const std::string& text, int32_t styleID, int32_t themeID);

} // namespace pv
