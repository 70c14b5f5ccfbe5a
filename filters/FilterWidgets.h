#pragma once
// Pieces the colour-filter tools share: a flag held for one step, tool-tip timing, the main
// database, modal dialogs centred on the main window, preset rows and their thumbnails, and the
// reading of a gradient settings text. Their own widgets are editor bodies (cwBodyWidget): back
// colour, redraw on mouse enter and leave, handlers trapped under the class name.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "effects/cwEffectEditor.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class ColourHost;
class FilterHost;
class DrawingContext;
class SqliteConnection;
class cRecordset;
class cSVGItem;

// Buttons and answers of the program's message box.
namespace msgbox {
inline constexpr int OkOnly = 0, YesNo = 4;
inline constexpr int Yes = 6, No = 7;
} // namespace msgbox

// Sets a flag for its lifetime; the flag is cleared also when the step ends with an error.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
};

// Holds a dialog in the owner's slot while it is shown, so that the owner receives its events;
// releases it when the step ends, also with an error.
template <class T> class HeldDialog {
  public:
    HeldDialog(std::shared_ptr<T>& slot, std::shared_ptr<T> dialog) : slot_(slot) {
        slot_ = std::move(dialog);
    }
    ~HeldDialog() { slot_.reset(); }
    HeldDialog(const HeldDialog&) = delete;
    HeldDialog& operator=(const HeldDialog&) = delete;
    T* operator->() const { return slot_.get(); }
    const std::shared_ptr<T>& Get() const { return slot_; }

  private:
    std::shared_ptr<T>& slot_;
};

// Tool tips shown after 1000 ms for 2000 ms; the second form also sets the tool tip of a text key.
void SetToolTipTiming(WidgetCore& w);
void SetKeyToolTip(WidgetCore& w, std::string_view key);

// The main database; raises 91 while none is open.
SqliteConnection& MainConnection(ColourHost& host);

// Shows the body modally in the tool dialog, width x height units, centred on the main window (whose
// rectangle is in pixels, the body scaled by the user zoom).
void ShowCentred(FilterHost& host, const std::shared_ptr<WidgetOwner>& body, const std::string& caption,
                 double width, double height);

// The presets of one kind (table Templates), by name.
std::shared_ptr<cRecordset> TemplateRows(SqliteConnection& cnn, int32_t templateType);

// A field of a row (0-based) of a recordset, by name; a text field without value reads as "".
Variant RowField(const cRecordset& rows, int row, std::string_view name);
std::string RowText(const cRecordset& rows, int row, std::string_view name);

// A preset's thumbnail (PNG bytes) drawn scaled into the square; nothing for a missing or
// undecodable picture.
void DrawThumbnail(DrawingContext& CC, const Variant& png, double x, double y, double side);

// The gradient of a settings text (a layer's whole property bag) copied into the layer: the six
// gradient keys only, a missing key as its default, the stops replacing the layer's.
void ReadGradientSettings(cSVGItem& layer, std::string_view settings);

} // namespace pv
