#pragma once
// Internal helpers of the database layer: the SQL forms the program sends, and find criteria.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Variant.h"

namespace pv::dbdetail {

struct PreparedText {
    std::string sql;              // "Top n" moved to LIMIT, array values expanded to placeholders
    std::vector<Variant> params;  // flattened bound values
    size_t afterSelect = 0;       // offset just behind a leading SELECT keyword; 0 when there is none
    bool plainSelect = false;     // a leading SELECT without DISTINCT, GROUP BY or compound parts
};

// Accepts "Select [Distinct] Top n ..." and array values for "In (?)"; raises VbError 5 on misuse.
PreparedText PrepareText(std::string_view sql, std::span<const Variant> params);

struct Criterion {
    std::string field;
    std::string value;
    bool quoted = false;
};
// "Name = abc", "ID = 2", "Styles_ID=4", "[Name] = 'O''Brien'". Raises VbError 5 on other forms.
Criterion ParseCriterion(std::string_view text);
bool CriterionMatches(const Variant& fieldValue, const Criterion& c);

std::string QuoteIdent(std::string_view name);

} // namespace pv::dbdetail
