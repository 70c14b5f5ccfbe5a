#pragma once
// The values the icon library takes in an image, style or theme row: the rule an icon database file's rows
// are checked by before anything of the file is stored, and the one the lists read stored rows by (a row
// that an earlier build stored may hold anything).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Variant.h"

namespace pv::libraryvalues {

// A name: text of at most this many characters (code points), without control characters. A folder
// import's names are bounded by the file system's 255 bytes.
inline constexpr size_t MaxNameCharacters = 255;
// Zoom in percent: a drawing of one pixel is stored enlarged 256 times with its zoom; 100 is a drawing
// at its own size.
inline constexpr double MinZoom = 100.0 / 256, MaxZoom = 100;
// Offsets in percent of the square: a drawing's centre lies within it.
inline constexpr double MaxOffset = 50;

// Why a value is not one the library takes.
struct Fault {
    enum class Cause {
        None,
        NotNumber,   // a text, a blob or an infinity where a number goes
        OutOfRange,  // a number outside low .. high
        NotFlag,     // a mark that is not -1, 0 or 1
        NotText,     // a name that is a number or a blob, or not UTF-8
        TooLong,     // a name of more than high characters
        Control,     // a name with a control character
        NoDrawing,   // no drawing, or an empty one
        NotWhole,    // an ID that is not a whole number
        Repeated,    // an ID that a row before had
        // Of the items and entries of a template file:
        NotFile,     // bytes that are no template file
        TooBig,      // a file of more than high MiB
        Missing,     // an item the file must have
        Twice,       // an item the file may have once
        Unknown,     // an item or key no reader knows
        NotPicture,  // a thumbnail that is no PNG picture of at most high x high pixels
        NotObject,   // an entry or a bag that is no JSON object
        NotList,     // a list of image IDs or colours that is not whole numbers joined by ","
        TooMany,     // a list of more than high items
        NotCode,     // a colour filter or fill option that is none of the program's
    };
    Cause cause = Cause::None;
    std::string column;
    double low = 0, high = 0;
    explicit operator bool() const { return cause != Cause::None; }
    bool operator==(const Fault&) const = default;
};

// Each gives no fault for a value the library takes. NULL stands for a value not given, which the readers
// take as the column's default (a name as no name).
Fault CheckName(const Variant& value, std::string_view column);
// A text in UTF-8 of at most `most` characters (code points), with control characters where allowed.
Fault CheckText(const Variant& value, std::string_view column, size_t most, bool controls);
// A finite number within low .. high.
Fault CheckNumber(const Variant& value, std::string_view column, double low, double high);
// -1 or 0 (any mark that is not 0 reads as set: 1 too).
Fault CheckFlag(const Variant& value, std::string_view column);
// A drawing: bytes or text, not empty; NULL is none.
Fault CheckDrawing(const Variant& value);
// A row key: a whole number; NULL is none.
Fault CheckID(const Variant& value, std::string_view column);
// The favourite mark, zoom and offsets of an image as the lists read them: the first fault.
Fault CheckPlacement(const Variant& overlay, const Variant& zoom, const Variant& offsetX, const Variant& offsetY);

// The text key of the cause; its text holds %1 for the column, %2 and %3 for the bounds.
const char* TextKey(Fault::Cause cause);
// The cause in the user's language: `text` gives the text of a text key.
std::string Text(const Fault& fault, const std::function<std::string(const char* key)>& text);
// The cause in English, for logs and errors that are not shown.
std::string Text(const Fault& fault);

// Raises "Image 40: " and the cause in the user's language the first time it meets a stored image's fault:
// a row the lists cannot read is reported once, and blank from then on.
void ReportOnce(const Variant& imageID, const Fault& fault, const std::function<std::string(const char* key)>& text);

} // namespace pv::libraryvalues
